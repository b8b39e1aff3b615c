#include "platform/Classes.h"

#include "platform/ListFile.h"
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
    FComponents.erase(it);
    component->FOwner = nullptr;
    Notification(component, TOperation::opRemove);
    for (TComponent* c : FComponents)
        c->Notification(component, TOperation::opRemove);
}

void TComponent::Notification(TComponent*, TOperation) {}

bool TComponent::AdoptChild(TComponent*) { return false; }

const AnsiString& TStrings::Strings(int i) const
{
    static const AnsiString empty;
    return i >= 0 && i < Count() ? (*FItems)[static_cast<size_t>(i)] : empty;
}

int TStrings::IndexOf(const AnsiString& s) const
{
    auto it = std::find(FItems->begin(), FItems->end(), s);
    return it == FItems->end() ? -1 : static_cast<int>(it - FItems->begin());
}

std::vector<AnsiString>& TStrings::Writable()
{
    if (FItems.use_count() > 1)
        FItems = std::make_shared<std::vector<AnsiString>>(*FItems);
    return *FItems;
}

void TStrings::Clear()
{
    if (FItems->empty())
        return;
    FItems = std::make_shared<std::vector<AnsiString>>();
    Changed();
}

int TStrings::Add(const AnsiString& s)
{
    if (Count() >= MaxItems)
        throw EStringListError();
    Writable().push_back(s);
    Changed();
    return Count() - 1;
}

void TStrings::Assign(std::vector<AnsiString> items)
{
    const bool full = items.size() > static_cast<size_t>(MaxItems);
    if (full)
        items.resize(static_cast<size_t>(MaxItems));
    FItems = std::make_shared<std::vector<AnsiString>>(std::move(items));
    Changed();
    if (full)
        throw EStringListError();
}

void TStrings::LoadFromFile(const AnsiString& fileName)
{
    ListLines lines = ReadListFile(fileName, static_cast<size_t>(MaxItems));
    Assign(std::move(lines.Items));
    if (lines.MoreLines)
        throw EStringListError();
}

}  // namespace vcl
