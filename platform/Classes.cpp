/*
 * Ties components into an ownership tree and keeps text lists whose items can be shared with
 * readers. A component joins its owner's list at construction and leaves it at destruction, and
 * both steps notify the other owned components, so they can drop pointers in time. A text list
 * changes its items first and then calls OnChange.
 */
#include "platform/Classes.h"

#include "platform/ListFile.h"
#include "platform/ListLookup.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner) {
        FDesigning = AOwner->Designing();
        AOwner->InsertComponent(this);
    }
}

TComponent::~TComponent()
{
    // Each child's destructor calls RemoveComponent, which shortens FComponents and so ends the
    // loop. Overrides of Notification in derived classes no longer run here, because those parts
    // of the object are already gone.
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents()
{
    FDestroying = true;
    // Each removal notifies the components still there.
    while (!FComponents.empty())
        delete FComponents.back();
}

TComponent* TComponent::FindComponent(const AnsiString& name) const
{
    for (TComponent* c : FComponents)
        if (c->Name == name)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    component->FOwner = this;
    FComponents.push_back(component);
    for (TComponent* c : FComponents)
        if (c != component)
            c->Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it == FComponents.end())
        return;
    // Erased before anyone is told, so the component gets no notice of its own removal.
    FComponents.erase(it);
    component->FOwner = nullptr;
    Notification(component, TOperation::opRemove);
    for (TComponent* c : FComponents)
        c->Notification(component, TOperation::opRemove);
}

void TComponent::Notification(TComponent*, TOperation) {}

bool TComponent::AdoptChild(TComponent*) { return false; }

AnsiString TStrings::Strings(int i) const
{
    return i >= 0 && i < Count() ? FItems->Item(static_cast<size_t>(i)) : AnsiString();
}

int TStrings::IndexOf(const AnsiString& s) const { return FindListItem(*FItems, s); }

ListItems& TStrings::Writable()
{
    // A list handed out by Shared raises the count, so the change then goes to a fresh copy.
    if (FItems.use_count() > 1)
        FItems = std::make_shared<ListItems>(*FItems);
    return *FItems;
}

void TStrings::Clear()
{
    if (Count() == 0)
        return;
    FItems = std::make_shared<ListItems>();
    Changed();
}

int TStrings::Add(const AnsiString& s)
{
    if (Count() >= MaxItems)
        throw EStringListError();
    Writable().Add(s);
    Changed();
    return Count() - 1;
}

bool TStrings::Replace(ListItems items)
{
    // Measured before Truncate cuts the list. The kept items are stored and announced before
    // Assign raises its error.
    const bool full = items.Count() > static_cast<size_t>(MaxItems);
    items.Truncate(static_cast<size_t>(MaxItems));
    FItems = std::make_shared<ListItems>(std::move(items));
    Changed();
    return full;
}

void TStrings::Assign(const std::vector<AnsiString>& items)
{
    if (Replace(ListItems(items)))
        throw EStringListError();
}

void TStrings::LoadFromFile(const AnsiString& fileName)
{
    ListLines lines = ReadListFile(fileName, static_cast<size_t>(MaxItems));
    if (Replace(std::move(lines.Items)) || lines.MoreLines)
        throw EStringListError();
}

}  // namespace vcl
