// Operating modes, reader-level items and parameter numbers.
#include "main/MainWindow.h"

#include "main/MenuSet.h"

void TQV5AppForm::connectReaderCfgHandlers()
{
}
