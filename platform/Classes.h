// The component model: ownership, names, events, string lists.
//
// A TComponent is owned by at most one other; an owner destroys what it
// owns, newest first, when it is destroyed itself, and tells every owned
// component when one is inserted or removed, so that nobody keeps a
// pointer to a component that is gone. Events are method pointers
// (TNotifyEvent): an unassigned event is skipped, and the component that
// fires an event passes itself as the sender.
//
// Properties whose writing has an effect (a caption that must reach the
// screen) are TProp members: reading and assigning them look like plain
// fields, and assigning calls the owning class's setter.
#pragma once

#include "platform/AnsiString.h"
#include "platform/ListText.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// <windows.h> makes a macro of GetClassInfo: see WinTypes.h.
#pragma push_macro("GetClassInfo")
#undef GetClassInfo

namespace vcl {

struct ClassInfo;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

class TPersistent : public TObject {};

// A method bound to its object; empty when unassigned.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A property of class C with getter and setter; lives inside the C it
// belongs to.
template <class T, class C>
class TProp {
public:
    using Getter = T (C::*)() const;
    using Setter = void (C::*)(T);
    TProp(C* self, Getter get, Setter set) : FSelf(self), FGet(get), FSet(set) {}
    TProp(const TProp&) = delete;
    operator T() const { return (FSelf->*FGet)(); }
    T operator()() const { return (FSelf->*FGet)(); }
    TProp& operator=(T value)
    {
        (FSelf->*FSet)(std::move(value));
        return *this;
    }

private:
    C* FSelf;
    Getter FGet;
    Setter FSet;
};

enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int i) const { return FComponents.at(i); }
    TComponent* FindComponent(const AnsiString& name) const;

    AnsiString Name;
    int Tag = 0;

    // Component state: being destroyed.
    bool Destroying() const { return FDestroying; }
    // Design mode: a form designer's use rather than a run. A component
    // is being designed when its owner was at its construction.
    bool Designing() const { return FDesigning; }
    void SetDesigning(bool designing) { FDesigning = designing; }

    // Every class that a form description may name describes itself.
    virtual const ClassInfo& GetClassInfo() const;
    static const ClassInfo& StaticClassInfo();

    // Destroys every owned component, newest first.
    void DestroyComponents();

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    // Called on each component once a description has been read.
    virtual void Loaded() {}
    // A description nests `child` inside this component; false if it
    // cannot hold it.
    virtual bool AdoptChild(TComponent* child);

protected:
    // Another component was inserted into, or removed from, this one's owner.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    bool FDestroying = false;
    bool FDesigning = false;
};

// A list of texts. Notifies its owner after every change through OnChange.
class TStrings {
public:
    int Count() const { return static_cast<int>(FItems->Count()); }
    // The item at an index; the empty text for an index that names none.
    AnsiString Strings(int i) const;
    // The items as a list that stays as it is: a change of this one after
    // makes a new list.
    TextList Shared() const { return FItems; }
    int IndexOf(const AnsiString& s) const;
    void Clear();
    int Add(const AnsiString& s);
    // Replaces the items with these. Past MaxItems, keeps the first
    // MaxItems and raises EStringListError.
    void Assign(const std::vector<AnsiString>& items);
    // Replaces the items with the lines of a file read by the list-file
    // rules (ListFile.h). Raises EFOpenError when the file cannot be
    // opened; EStringListError, with the items before kept, when it holds
    // more lines than MaxItems.
    void LoadFromFile(const AnsiString& fileName);

    // The most items a list takes; one more raises EStringListError.
    static constexpr int MaxItems = 32767;

    std::function<void()> OnChange;

private:
    void Changed()
    {
        if (OnChange)
            OnChange();
    }
    // Changed in place only while no one shares it.
    ListItems& Writable();
    // Replaces the items, keeping the first MaxItems; true if some went.
    bool Replace(ListItems items);
    // Held once: shared with the native control that shows the list.
    std::shared_ptr<ListItems> FItems = std::make_shared<ListItems>();
};

}  // namespace vcl

#pragma pop_macro("GetClassInfo")
