// make_icons <source tree>: writes the program's icons from their picture
// (see tools/IconMaker.h).
#include "tools/IconMaker.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_icons <source tree>\n";
        return 2;
    }
    const std::filesystem::path tree = argv[1];
    const std::filesystem::path picturePath = tree / icons::PicturePath;
    std::ifstream in(picturePath, std::ios::binary);
    std::ostringstream text;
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
    for (const icons::GeneratedFile& file : icons::MakeProgramIcons(picture)) {
        std::ofstream out(tree / file.Path, std::ios::binary | std::ios::trunc);
        if (!out.write(file.Bytes.data(), static_cast<std::streamsize>(file.Bytes.size())).flush()) {
            std::cerr << "make_icons: cannot write " << (tree / file.Path).string() << '\n';
            return 1;
        }
    }
    return 0;
}
