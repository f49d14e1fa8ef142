/*
 * Masks floating-point exceptions before handing the program function to RunApplication.
 */
#include "Program.h"
#include "platform/Application.h"
#include "platform/FloatingPoint.h"

int main(int argc, char* argv[])
{
    MaskFloatingPointExceptions();
    return RunApplication(argc, argv, RunTheGreeting);
}
