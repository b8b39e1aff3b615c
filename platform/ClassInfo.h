// Published members: what a form description may say about a class.
//
// Each class that a description can name lists, once, its published
// properties (with how a read value is set), its events, and -- for form
// classes -- its published fields (filled with the component of the same
// name) and published methods (the handlers events are bound to). Lookups
// walk from a class to its ancestors. A registry maps class names to these
// descriptions so the form reader can create components by name.
#pragma once

#include "platform/Classes.h"
#include "platform/PropValue.h"

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// <windows.h> makes macros of GetClassInfo, RegisterClass and UnregisterClass: see WinTypes.h.
#pragma push_macro("GetClassInfo")
#undef GetClassInfo
#pragma push_macro("RegisterClass")
#undef RegisterClass
#pragma push_macro("UnregisterClass")
#undef UnregisterClass

namespace vcl {

struct PropertyInfo {
    std::string Name;
    // Sets the value on `target`; `root` is the form being read, for
    // properties that name a handler or another component.
    std::function<void(TComponent& target, const PropValue& value, TComponent& root)> Set;
    // Names another component of the form: set after all are created.
    bool IsReference = false;
};

struct MethodInfo {
    std::string Name;
    // The method bound to `self`, as the std::function of its signature.
    std::function<std::any(TComponent& self)> Bind;
};

struct FieldInfo {
    std::string Name;
    std::string ClassName;
    // Stores `value`; false when it is not of the field's class.
    std::function<bool(TComponent& self, TComponent* value)> Set;
};

struct ClassInfo {
    std::string Name;
    const ClassInfo* Parent = nullptr;
    std::function<TComponent*(TComponent* owner)> Create;  // empty: not creatable by name
    std::vector<PropertyInfo> Properties;
    std::vector<MethodInfo> Methods;
    std::vector<FieldInfo> Fields;

    const PropertyInfo* FindProperty(const std::string& name) const;
    const MethodInfo* FindMethod(const std::string& name) const;
    const FieldInfo* FindField(const std::string& name) const;
};

// Builds the ClassInfo of class C.
template <class C>
class ClassBuilder {
public:
    ClassBuilder(const char* name, const ClassInfo& parent)
    {
        FInfo.Name = name;
        FInfo.Parent = &parent;
    }
    explicit ClassBuilder(const char* name) { FInfo.Name = name; }

    ClassBuilder& Creatable()
    {
        FInfo.Create = [](TComponent* owner) -> TComponent* { return new C(owner); };
        return *this;
    }
    ClassBuilder& Prop(const char* name, void (*set)(C&, const PropValue&))
    {
        FInfo.Properties.push_back(
            {name, [set](TComponent& t, const PropValue& v, TComponent&) { set(static_cast<C&>(t), v); }});
        return *this;
    }
    // A property naming another component of the same form.
    ClassBuilder& Reference(const char* name, void (*set)(C&, TComponent*))
    {
        FInfo.Properties.push_back({name,
                                    [set, prop = std::string(name)](TComponent& t, const PropValue& v, TComponent& root) {
                                        TComponent* c = root.FindComponent(AnsiString(v.AsIdent()));
                                        if (!c)
                                            throw PropValue::ValueError{"no component '" + v.AsIdent() + "'"};
                                        set(static_cast<C&>(t), c);
                                    },
                                    true});
        return *this;
    }
    // An event, bound to the root's published method of the given name,
    // which must have the event's signature (EventOf<E> for events that
    // are not TNotifyEvents).
    ClassBuilder& Event(const char* name, void (*set)(C&, TNotifyEvent)) { return EventOf<TNotifyEvent>(name, set); }
    template <class E>
    ClassBuilder& EventOf(const char* name, void (*set)(C&, E))
    {
        FInfo.Properties.push_back({name, [set](TComponent& t, const PropValue& v, TComponent& root) {
                                        const MethodInfo* m = root.GetClassInfo().FindMethod(v.AsIdent());
                                        if (!m)
                                            throw PropValue::ValueError{"no handler '" + v.AsIdent() + "'"};
                                        std::any bound = m->Bind(root);
                                        E* handler = std::any_cast<E>(&bound);
                                        if (!handler)
                                            throw PropValue::ValueError{"handler '" + v.AsIdent() +
                                                                        "' does not fit the event"};
                                        set(static_cast<C&>(t), std::move(*handler));
                                    }});
        return *this;
    }
    template <class M>
    ClassBuilder& Field(const char* name, M* C::*member)
    {
        FInfo.Fields.push_back({name, M::StaticClassInfo().Name, [member](TComponent& self, TComponent* value) {
                                    auto* typed = dynamic_cast<M*>(value);
                                    if (!typed)
                                        return false;
                                    static_cast<C&>(self).*member = typed;
                                    return true;
                                }});
        return *this;
    }
    template <class... Args>
    ClassBuilder& Method(const char* name, void (C::*method)(Args...))
    {
        FInfo.Methods.push_back({name, [method](TComponent& self) -> std::any {
                                     C* obj = &static_cast<C&>(self);
                                     return std::function<void(Args...)>(
                                         [obj, method](Args... args) { (obj->*method)(std::forward<Args>(args)...); });
                                 }});
        return *this;
    }
    ClassInfo Build() { return std::move(FInfo); }

private:
    ClassInfo FInfo;
};

// The classes a description can create, by name. Each module registers
// its own classes while the program starts, with a ClassRegistration at
// namespace scope next to their descriptions.
void RegisterClass(const ClassInfo& info);
void UnregisterClass(const std::string& name);
const ClassInfo* FindClass(const std::string& name);

struct ClassRegistration {
    explicit ClassRegistration(std::initializer_list<const ClassInfo& (*)()> classes)
    {
        for (auto staticClassInfo : classes)
            RegisterClass(staticClassInfo());
    }
};

}  // namespace vcl

#pragma pop_macro("UnregisterClass")
#pragma pop_macro("RegisterClass")
#pragma pop_macro("GetClassInfo")
