// A value as a form description gives it, and its conversions to what a
// property takes: numbers, CP932 texts, names out of a given set, flag
// sets, lists, colours, icon data. A value of the wrong form, or a name
// outside the set, raises ValueError with what was expected.
#pragma once

#include "platform/AnsiString.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

// A value as the form reader found it.
struct PropValue {
    enum class Type { Int, String, Ident, Set, List, Data };
    Type Kind = Type::Int;
    std::int64_t Int = 0;
    std::string Text;                // String (UTF-8), Ident, or Data bytes
    std::vector<std::string> Items;  // Set members or List strings (UTF-8)

    int AsInt() const;
    bool AsBool() const;
    AnsiString AsString() const;  // converted to CP932
    const std::string& AsIdent() const;
    const std::vector<std::string>& AsSet() const;
    std::vector<AnsiString> AsList() const;
    const std::string& AsData() const;
    // File data that holds an icon the layer can read.
    const std::string& AsIcon() const;
    TColor AsColor() const;
    template <class E>
    E AsEnum(std::initializer_list<std::pair<const char*, E>> names) const
    {
        for (const auto& [name, value] : names)
            if (AsIdent() == name)
                return value;
        throw ValueError{"unknown value '" + Text + "'"};
    }

    // A set of flag names, or-ed together.
    int AsFlags(std::initializer_list<std::pair<const char*, int>> names) const
    {
        int flags = 0;
        for (const std::string& member : AsSet()) {
            PropValue one;
            one.Kind = Type::Ident;
            one.Text = member;
            flags |= one.AsEnum<int>(names);
        }
        return flags;
    }

    // What a read value did not fit; the reader adds file, line and word.
    struct ValueError {
        std::string What;
    };
};

}  // namespace vcl
