#include "main/AboutBox.h"
#include "main/MainWindow.h"
#include "platform/SystemLocale.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::InstallQtTranslation(app);
    TQV5AppForm mainForm(QCoreApplication::applicationFilePath());
    mainForm.AboutBox = new TAboutBox(&mainForm);
    mainForm.show();
    return app.exec();
}
