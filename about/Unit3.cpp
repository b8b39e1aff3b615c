/*
 * Describes the about box's controls and click handler by name, so that the form description can
 * fill and bind them; the handler closes the window.
 */
#include "about/Unit3.h"

TForm3* Form3 = nullptr;

// Must run in the body: the members' nullptr initialisers come after the base constructor and
// would wipe pointers filled there.
TForm3::TForm3(TComponent* Owner) : TForm(Owner) { InitForm(StaticClassInfo()); }

void TForm3::Button1Click(TObject*) { Close(); }

const ClassInfo& TForm3::StaticClassInfo()
{
    // Built once, on the first call; later calls share it.
    static const ClassInfo info = ClassBuilder<TForm3>("TForm3", TForm::StaticClassInfo())
                                      .Field("Button1", &TForm3::Button1)
                                      .Field("Label1", &TForm3::Label1)
                                      .Field("Label2", &TForm3::Label2)
                                      .Field("Label3", &TForm3::Label3)
                                      .Field("Label4", &TForm3::Label4)
                                      .Field("Image1", &TForm3::Image1)
                                      .Field("Label5", &TForm3::Label5)
                                      .Method("Button1Click", &TForm3::Button1Click)
                                      .Build();
    return info;
}
