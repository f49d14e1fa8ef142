/*
 * Brings up the application and its window before entering the loop.
 */
#include "Program.h"

#include "Unit1.h"
#include "platform/Application.h"

void RunTheGreeting()
{
    Application->Initialize();
    // Form1 starts out null in Unit1.cpp.
    Application->CreateForm(Form1);
    Application->Run();
}
