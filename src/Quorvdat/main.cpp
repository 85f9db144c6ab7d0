#include "Common/Gui/Application.h"
#include "Quorvdat/CommandLine.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    // --help and --version need no window, and so no display.
    if (const auto code = Quorvdat::AnswerInfoOption(argc, argv, std::cout))
        return *code;
    QApplication app(argc, argv);
    Gui::SetUpApplication();
    return 0;
}
