// Start-up: title the application, create the main window, run the loop.
#include "main/Unit1.h"

int WinMain()
{
    try {
        Application->Initialize();
        Application->Title = SJ("とことこべる");
        Application->CreateForm(Form1);
        // Another start in this list folder brings this copy back, out of
        // the tray too, as the tray's Active(A) does, and to the front.
        Application->OnActivateRequest = [](TObject*) {
            Form1->ActiveA1Click(Form1);
            SetForegroundWindow(Application->Handle());
        };
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
