#include "main/AboutBox.h"
#include "main/MainWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TQV5AppForm mainForm(QCoreApplication::applicationFilePath());
    mainForm.AboutBox = new TAboutBox(&mainForm);
    mainForm.show();
    return app.exec();
}
