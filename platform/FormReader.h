// Form descriptions: reading the text that builds a form.
//
// A description is a tree of objects, each with its properties in order:
//
//     # comment to the end of the line
//     object Form1: TForm1
//       Caption = "とことこべる"        a string (UTF-8 in the file, \" and \\ escaped)
//       ClientWidth = 304               an integer, may be negative
//       Position = poDefaultPosOnly     a name: an enumeration value, a colour,
//                                        True/False, a handler, a component
//       BorderIcons = [biSystemMenu, biMinimize]   a set
//       Items = ("15" "10" "05" "01")  a list of strings
//       Icon.Data = @"mainicon.ico"    the bytes of another embedded file
//       object Label1: TLabel          an owned component, in creation order
//         Left = 24
//       end
//     end
//
// Reading has three stages: the lexer cuts bytes into tokens with their
// lines, the parser builds the tree, the builder applies it to a root
// component. Any byte sequence is safe to read: whatever does not fit is
// an EReadError naming the file, the line and the word.
#pragma once

#include "platform/ClassInfo.h"

#include <string>
#include <string_view>
#include <vector>

namespace vcl {

struct FormToken {
    enum class Type { Word, Int, String, Symbol, At, End };
    Type Kind = Type::End;
    std::string Text;  // the word, the string's bytes, the symbol
    std::int64_t Int = 0;
    int Line = 0;
};

struct FormProperty {
    std::string Name;  // may be dotted: Font.Height
    PropValue Value;
    int Line = 0;
};

struct FormObject {
    std::string Name;
    std::string ClassName;
    int Line = 0;
    std::vector<FormProperty> Properties;
    std::vector<FormObject> Children;
};

std::vector<FormToken> LexFormText(std::string_view fileName, std::string_view text);
FormObject ParseFormText(std::string_view fileName, std::string_view text);

// Applies a parsed description to `root`, which must be of the object's
// class: its properties in order, then each child created (owner: root),
// given its properties and events, and stored in root's field of the same
// name. References to other components are set once all exist.
void BuildForm(std::string_view fileName, const FormObject& description, TComponent& root);

}  // namespace vcl
