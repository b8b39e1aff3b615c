/*
 * Answers lookups by name over class descriptions: members through a chain of parent descriptions,
 * whole classes through one process-wide registry. TComponent's description, built on first use,
 * ends the chain.
 */
#include "platform/ClassInfo.h"

#include <map>

namespace vcl {
namespace {

// Tries the class itself and then each parent, so a derived entry hides an inherited one of the
// same name. For "Tag", a class without its own entry is passed over until TComponent's is
// reached. Null when the chain runs out.
template <class T, class Find>
const T* Walk(const ClassInfo* cls, Find find)
{
    for (; cls; cls = cls->Parent)
        if (const T* found = find(*cls))
            return found;
    return nullptr;
}

// The result points into the vector, so it holds only while that vector is unchanged.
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
    // Made on the first call, so a registration during static initialisation finds a built map.
    static std::map<std::string, const ClassInfo*, std::less<>> classes;
    return classes;
}

}  // namespace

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

// Only the address is kept, so the description must outlive its entry; a second one under the same
// name replaces the first.
void RegisterClass(const ClassInfo& info) { Registry()[info.Name] = &info; }

void UnregisterClass(const std::string& name) { Registry().erase(name); }

const ClassInfo* FindClass(const std::string& name)
{
    auto& classes = Registry();
    auto it = classes.find(name);
    return it == classes.end() ? nullptr : it->second;
}

}  // namespace vcl
