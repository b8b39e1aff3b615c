// Start-up: title the application, create the main window, run the loop.
#include "main/Unit1.h"

int WinMain()
{
    try {
        Application->Initialize();
        Application->Title = SJ("とことこべる");
        Application->CreateForm(Form1);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
