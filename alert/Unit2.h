// The alert window: full screen, flashing, beeping, one button.
#pragma once

#include "platform/Vcl.h"

class TForm2 : public TForm {
public:  // published: filled and bound by forms/TForm2.form
    TButton* Button1 = nullptr;
    TLabel* Label1 = nullptr;
    TTimer* Timer1 = nullptr;

    void Button1Click(TObject* Sender);
    void FormCreate(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);

public:
    explicit TForm2(TComponent* Owner);

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

private:
    // The tray's part of opening the alert.
    void AlertOpeningTrayStep();
    bool Acknowledged = false;
};

extern TForm2* Form2;
