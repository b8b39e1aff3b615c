#include "platform/ClassInfo.h"

#include "platform/IconFile.h"

#include <map>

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

template <class T, class Find>
const T* Walk(const ClassInfo* cls, Find find)
{
    for (; cls; cls = cls->Parent)
        if (const T* found = find(*cls))
            return found;
    return nullptr;
}

template <class T>
const T* ByName(const std::vector<T>& items, const std::string& name)
{
    for (const T& item : items)
        if (item.Name == name)
            return &item;
    return nullptr;
}

std::map<std::string, const ClassInfo*, std::less<>>& Registry()
{
    static std::map<std::string, const ClassInfo*, std::less<>> classes;
    return classes;
}

}  // namespace

int PropValue::AsInt() const
{
    Require(*this, Type::Int);
    return static_cast<int>(Int);
}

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
        ReadIconFile(data);
    } catch (const EInvalidGraphic& e) {
        throw ValueError{e.Message().Bytes()};
    }
    return data;
}

TColor PropValue::AsColor() const
{
    if (Kind == Type::Int)
        return static_cast<TColor>(Int);
    return AsEnum<TColor>({{"clBlack", clBlack},     {"clMaroon", clMaroon},   {"clGreen", clGreen},
                           {"clNavy", clNavy},       {"clGray", clGray},       {"clSilver", clSilver},
                           {"clRed", clRed},         {"clLime", clLime},       {"clYellow", clYellow},
                           {"clBlue", clBlue},       {"clWhite", clWhite},     {"clBtnFace", clBtnFace},
                           {"clWindowText", clWindowText}, {"clWindow", clWindow}});
}

const PropertyInfo* ClassInfo::FindProperty(const std::string& name) const
{
    return Walk<PropertyInfo>(this, [&](const ClassInfo& c) { return ByName(c.Properties, name); });
}

const MethodInfo* ClassInfo::FindMethod(const std::string& name) const
{
    return Walk<MethodInfo>(this, [&](const ClassInfo& c) { return ByName(c.Methods, name); });
}

const FieldInfo* ClassInfo::FindField(const std::string& name) const
{
    return Walk<FieldInfo>(this, [&](const ClassInfo& c) { return ByName(c.Fields, name); });
}

// The root of every description: what any component has.
const ClassInfo& TComponent::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TComponent>("TComponent")
                                      .Prop("Tag", [](TComponent& c, const PropValue& v) { c.Tag = v.AsInt(); })
                                      // Where a form designer put a component that has
                                      // no place on the screen: read and not kept.
                                      .Prop("Left", [](TComponent&, const PropValue& v) { v.AsInt(); })
                                      .Prop("Top", [](TComponent&, const PropValue& v) { v.AsInt(); })
                                      .Build();
    return info;
}

const ClassInfo& TComponent::GetClassInfo() const { return StaticClassInfo(); }

void RegisterClass(const ClassInfo& info) { Registry()[info.Name] = &info; }

void UnregisterClass(const std::string& name) { Registry().erase(name); }

const ClassInfo* FindClass(const std::string& name)
{
    auto& classes = Registry();
    auto it = classes.find(name);
    return it == classes.end() ? nullptr : it->second;
}

}  // namespace vcl
