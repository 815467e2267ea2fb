#pragma once
#include "controls/BitFieldBinder.h"
#include "dialogs/ValueDialog.h"
#include "eeprom/ConfigFile.h"
#include "eeprom/EepromImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class TPageControl;
class EepromCommands;

namespace bitpages {
struct Page;
}

// Pages of the image editor that other EEPROM dialogs show too; the bytes are those of
// the area-1 image (the first three) and the area-2 image.
enum class EditorPage { MemorySwitch1, IoPorts, MemorySwitch6, Cascade, MemorySwitch7, MemorySwitch8, RfLoop };
const bitpages::Page &EditorPageOf(EditorPage page);

// A file picked in a file dialog, and whether the first filter entry was selected.
struct ChosenFile {
    QString name;
    bool firstFilter = true;
};
// Runs an open (save false) or save dialog in folder with a "caption|pattern|..." filter.
using FileChooser = std::function<std::optional<ChosenFile>(QWidget *owner, bool save, const QString &folder,
                                                            const QString &filter)>;
std::optional<ChosenFile> ChooseFileWithDialog(QWidget *owner, bool save, const QString &folder, const QString &filter);

// "R/WのEEPROMの設定": the whole EEPROM parameter image on pages, with factory defaults,
// configuration files and a comparison with the reader. The EEPROM command group fills and packs it.
class TAllSetRom1Dlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TAllSetRom1Dlg(EepromCommands &owner);

    // The area-1 and area-2 controls.
    BitFieldBinder &Area1() { return *area1_; }
    BitFieldBinder &Area2() { return *area2_; }
    static const std::vector<BitField> &Area1Fields();
    static const std::vector<BitField> &Area2Fields();
    void HideArea2Pages();

    void BtDefaultClick();
    void BtLoadClick();
    void BtSaveClick();
    void BtCheck1Click();

    TPageControl *PageControl1;
    QPushButton *BtDefault;
    QPushButton *BtLoad;
    QPushButton *BtSave;
    QPushButton *BtCheck1;
    QLineEdit *EdFName;

    QString FileName;
    eeprom::Area1Image EepromData{}; // images last loaded from a file
    eeprom::Area2Image EepromData2{};
    eeprom::Area1Image Shown{};      // area 1 as last shown: the bits without a control
    configfile::ImageBytes Known;    // bytes shown as read, loaded or set to defaults; only these are saved
    FileChooser ChooseFile = ChooseFileWithDialog;

private:
    std::optional<QString> chooseSetFile(bool save);

    EepromCommands &owner_;
    std::unique_ptr<BitFieldBinder> area1_;
    std::unique_ptr<BitFieldBinder> area2_;
};

// "ダイアログ": the area-1 words of the older ROM/EEPROM settings, a subset of the
// editor's pages. Fields() bind it to the area-1 image.
class TSetRom1Dlg : public TValueDialog {
    Q_OBJECT
public:
    explicit TSetRom1Dlg(QWidget *owner);

    static const std::vector<BitField> &Fields();

    TPageControl *PageControl1;
    QPushButton *BtDefault;
};
