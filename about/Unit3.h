// The about box: the program's title, version, icon and maker's notice.
#pragma once

#include "platform/Vcl.h"

class TForm3 : public TForm {
public:  // published: filled and bound by forms/TForm3.form
    TButton* Button1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TImage* Image1 = nullptr;
    TLabel* Label5 = nullptr;

    void Button1Click(TObject* Sender);

public:
    explicit TForm3(TComponent* Owner);

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();
};

extern TForm3* Form3;
