#include "Common/Gui/Application.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Gui::SetUpApplication();
    return 0;
}
