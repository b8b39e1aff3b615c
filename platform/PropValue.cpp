/*
 * Converts a value read from a form description into the type a property takes. Each conversion
 * first checks Kind through Require, directly or by way of another conversion, and a mismatch
 * throws ValueError naming both forms, such as "a number expected, not a string". The conversions
 * that return references point into the PropValue itself, so their results last no longer than it
 * does.
 */
#include "platform/PropValue.h"

#include "platform/IconFile.h"

namespace vcl {
namespace {

std::string TypeName(PropValue::Type t)
{
    switch (t) {
    case PropValue::Type::Int: return "a number";
    case PropValue::Type::String: return "a string";
    case PropValue::Type::Ident: return "a name";
    case PropValue::Type::Set: return "a set";
    case PropValue::Type::List: return "a list";
    case PropValue::Type::Data: return "file data";
    }
    return "a value";
}

void Require(const PropValue& v, PropValue::Type t)
{
    if (v.Kind != t)
        throw PropValue::ValueError{TypeName(t) + " expected, not " + TypeName(v.Kind)};
}

}  // namespace

int PropValue::AsInt() const
{
    Require(*this, Type::Int);
    return static_cast<int>(Int);
}

// Truth values arrive as names, matched exactly: "True" is accepted, "true" raises ValueError.
bool PropValue::AsBool() const { return AsEnum<bool>({{"False", false}, {"True", true}}); }

AnsiString PropValue::AsString() const
{
    Require(*this, Type::String);
    return AnsiString::FromUtf8(Text);
}

const std::string& PropValue::AsIdent() const
{
    Require(*this, Type::Ident);
    return Text;
}

const std::vector<std::string>& PropValue::AsSet() const
{
    Require(*this, Type::Set);
    return Items;
}

std::vector<AnsiString> PropValue::AsList() const
{
    Require(*this, Type::List);
    std::vector<AnsiString> out;
    out.reserve(Items.size());
    for (const std::string& s : Items)
        out.push_back(AnsiString::FromUtf8(s));
    return out;
}

const std::string& PropValue::AsData() const
{
    Require(*this, Type::Data);
    return Text;
}

const std::string& PropValue::AsIcon() const
{
    const std::string& data = AsData();
    try {
        // Called for its check alone: the result is dropped and the original bytes are handed on.
        ReadIconFile(data);
    } catch (const EInvalidGraphic& e) {
        // Turned into a ValueError so that the reader can report a bad icon like any other value
        // that does not fit.
        throw ValueError{e.Message().Bytes()};
    }
    return data;
}

TColor PropValue::AsColor() const
{
    // A number is taken as the colour's value directly. Anything else must be a name from the
    // list, so a quoted string raises "a name expected, not a string".
    if (Kind == Type::Int)
        return static_cast<TColor>(Int);
    return AsEnum<TColor>({{"clBlack", clBlack},     {"clMaroon", clMaroon},   {"clGreen", clGreen},
                           {"clNavy", clNavy},       {"clGray", clGray},       {"clSilver", clSilver},
                           {"clRed", clRed},         {"clLime", clLime},       {"clYellow", clYellow},
                           {"clBlue", clBlue},       {"clWhite", clWhite},     {"clBtnFace", clBtnFace},
                           {"clWindowText", clWindowText}, {"clWindow", clWindow},   {"clBtnText", clBtnText}});
}

}  // namespace vcl
