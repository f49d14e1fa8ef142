/*
 * Masks floating-point exceptions before anything else, then starts the application with a
 * callback that sets it up, creates Form1 and runs the event loop.
 */
#include "Unit1.h"
#include "platform/Application.h"
#include "platform/FloatingPoint.h"

int main(int argc, char* argv[])
{
    MaskFloatingPointExceptions();
    return RunApplication(argc, argv, [] {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    });
}
