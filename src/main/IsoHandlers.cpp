// The items of the menu "ISO15693コマンド".
#include "main/MainWindow.h"

#include "main/MenuSet.h"

void TQV5AppForm::connectIsoHandlers()
{
}
