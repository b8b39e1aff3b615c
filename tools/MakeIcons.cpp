// make_icons <source tree> [<theme dir>]: writes the program's icons from
// their picture into the source tree, or with a theme directory the icon
// theme's PNGs there (see tools/IconMaker.h).
#include "tools/IconMaker.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

// Exits with 2 for a wrong number of arguments and with 1 when reading, parsing or writing fails.
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: make_icons <source tree> [<theme dir>]\n";
        return 2;
    }
    const std::filesystem::path tree = argv[1];
    const std::filesystem::path picturePath = tree / icons::PicturePath;
    std::ifstream in(picturePath, std::ios::binary);
    std::ostringstream text;
    // Inserting a stream buffer fails when it yields no characters, so an empty picture file is
    // reported here just like a missing one.
    if (!(text << in.rdbuf())) {
        std::cerr << "make_icons: cannot read " << picturePath.string() << '\n';
        return 1;
    }

    icons::Picture picture;
    try {
        picture = icons::ReadPicture(text.str());
    } catch (const std::runtime_error& e) {
        std::cerr << picturePath.string() << ": " << e.what() << '\n';
        return 1;
    }
    const bool theme = argc == 3;
    const std::filesystem::path out = theme ? argv[2] : tree;
    for (const icons::GeneratedFile& file : theme ? icons::MakeThemeIcons(picture) : icons::MakeProgramIcons(picture)) {
        const std::filesystem::path path = out / file.Path;
        std::error_code error;
        // The error is not looked at: if the directory is missing, opening the file fails and the
        // check below reports it.
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        // The flush brings a full disk to light here, while it can still be reported. Files
        // written before a failure stay in place.
        if (!stream.write(file.Bytes.data(), static_cast<std::streamsize>(file.Bytes.size())).flush()) {
            std::cerr << "make_icons: cannot write " << path.string() << '\n';
            return 1;
        }
    }
    return 0;
}
