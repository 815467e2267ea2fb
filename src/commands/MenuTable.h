#pragma once
// The main window's menus, pop-up menu and tool buttons, in display order.
//
// Every menu, item and button exists, including those that are hidden by default;
// the trailing comments name the setting or state that shows them.
// Names starting with "Gen_" and "Sep_" name menus and separators that no handler or
// setting refers to.
// "PopupMenu1" and "ToolBar1" are containers, not entries: they appear only as parents.
// Captions are in source form: "&X" marks a mnemonic, "&&" shows one literal "&".
// For tool buttons the caption is the button's hint text (the buttons show icons).
struct MenuEntry {
    const char *parent;      // objectName of the parent menu ("" = menu bar; "PopupMenu1"; "ToolBar1")
    const char *name;        // objectName
    const char *caption;     // exactly as the program shows it (UTF-8); "-" for a separator
    const char *shortcut;    // e.g. "F5", or ""
    const char *handler;     // e.g. "MnReadSingleBlockClick", or "" for submenus/separators
    const char *hint = "";   // shown as the item's tool tip and status text
};

inline constexpr MenuEntry kMainMenu[] = {
    // ---------------------------------------------------------------- menu bar
    {"", "Gen_File", "ファイル(&F)", "", ""},
    {"", "MnSetCmd", "コマンド", "", ""},                       // shown in the expert state only
    {"", "MnISO15693", "ISO15693コマンド", "", ""},
    {"", "MnTAGIT1", "TAG-ITコマンド", "", ""},                 // shown in the expert state only
    {"", "MnMyd1", "my-dコマンド", "", ""},
    {"", "MnCustom", "カスタムコマンド", "", ""},
    {"", "MnDebug1", "汎用コマンド", "", ""},
    {"", "MnSet1", "設定", "", ""},
    {"", "MnGateCmd", "ゲート用コマンド", "", ""},              // shown when fGateCmd
    {"", "K7141", "K714用コマンド", "", ""},                    // shown when fGateCmd && fK714
    {"", "Gen_Help", "ヘルプ(&H)", "", ""},

    // ファイル(&F)
    {"Gen_File", "MnFileSave1", "ファイルへの保存", "", "MnFileSave1Click"},
    {"Gen_File", "FileExit1", "終了(&X)", "", "FileExit1Execute"},   // bound to the action FileExit1

    // コマンド
    {"MnSetCmd", "MnSetCmdMode", "コマンドモード", "", "MnSetCmdModeClick"},
    {"MnSetCmd", "MnAutoScan", "オートスキャン", "", "MnSetCmdModeClick"},
    {"MnSetCmd", "Test11", "Test1", "", "MnSetCmdModeClick"},
    {"MnSetCmd", "Test21", "Test2", "", "MnSetCmdModeClick"},
    {"MnSetCmd", "Test31", "Test3", "", "MnSetCmdModeClick"},
    {"MnSetCmd", "Test41", "Test4", "", "MnSetCmdModeClick"},
    {"MnSetCmd", "Test51", "Test5", "", "MnSetCmdModeClick"},
    {"MnSetCmd", "Gen_ModeRx", "モード受信", "", ""},
    {"MnSetCmd", "MnDataWrite", "データ書き込み...", "Ctrl+W", "MnDataWriteClick"},
    // コマンド > モード受信
    {"Gen_ModeRx", "MnGetMode", "モード", "", "MnGetModeClick"},
    {"Gen_ModeRx", "MnGetS6700Mode", "S6700のモード", "", "MnGetS6700ModeClick"},

    // ISO15693コマンド
    {"MnISO15693", "Gen_Inventory", "Inventory", "", ""},
    {"MnISO15693", "Inventory21", "Inventory2", "Ctrl+F2", "Inventory21Click"},
    {"MnISO15693", "MnStayQuit", "StayQuiet", "Ctrl+F3", "MnStayQuitClick"},
    {"MnISO15693", "MnReadSingleBlock", "ReadSingleBlock", "Ctrl+F4", "MnReadSingleBlockClick"},
    {"MnISO15693", "MnWriteSingleBlock", "WriteSingleBlock", "Ctrl+F5", "MnWriteSingleBlockClick"},
    {"MnISO15693", "MnLockBlock", "LockBlock", "", "MnLockBlockClick"},                 // shown while EnabLockBlock
    {"MnISO15693", "MnReadMultiBlock", "ReadMultiBlock", "Ctrl+F6", "MnReadMultiBlockClick"},
    {"MnISO15693", "MnWriteMultiBlock", "WriteMultiBlock", "", "MnWriteMultiBlockClick"},
    {"MnISO15693", "MnSelectTag", "SelectTag", "", "MnSelectTagClick"},
    {"MnISO15693", "MnResetToReady", "ResetToReady", "Ctrl+F7", "MnResetToReadyClick"},
    {"MnISO15693", "MnWriteAFI", "WriteAFI", "Ctrl+F8", "MnWriteAFIClick"},
    {"MnISO15693", "MnLockAFI", "LockAFI", "", "MnLockAFIClick"},                       // shown while EnabLockBlock
    {"MnISO15693", "MnWrietDSFID", "WrietDSFID", "Ctrl+F9", "MnWrietDSFIDClick"},
    {"MnISO15693", "MNLockDSFID", "LockDSFID", "", "MNLockDSFIDClick"},                 // shown while EnabLockBlock
    {"MnISO15693", "MnGetSystemInfo", "GetSystemInfo", "Ctrl+F10", "MnGetSystemInfoClick"},
    {"MnISO15693", "MnGetMBlockSecSt", "GetMBlockSecSt", "Ctrl+F11", "MnGetMBlockSecStClick"},
    {"MnISO15693", "MnWrite2Blocks", "Write2Blocks", "", "MnWrite2BlocksClick"},         // expert state only
    {"MnISO15693", "MnLock2Blocks", "Lock2Blocks", "", "MnLock2BlocksClick"},            // expert state only, and while EnabLockBlock
    {"MnISO15693", "Read1BlockSelect1", "Read1Block(Select)", "", "Read1BlockSelect1Click"},
    {"MnISO15693", "Write1BlockSelect1", "Write1Block(Select)", "", "Write1BlockSelect1Click"},
    {"MnISO15693", "N14", "コマンドダイアログの実行...", "", "N14Click"},
    // ISO15693コマンド > Inventory
    {"Gen_Inventory", "MnInventory1Slot1", "1 Slot", "Ctrl+F1", "MnInventoryClick"},
    {"Gen_Inventory", "MnInventory16Slots1", "16 Slots", "", "MnInventoryClick"},

    // TAG-ITコマンド
    {"MnTAGIT1", "MnGetBlock", "GetBlock", "", "MnGetBlockClick"},
    {"MnTAGIT1", "MnGetVersion", "GetVersion", "", "MnGetVersionClick"},
    {"MnTAGIT1", "MnPutBlock", "PutBlock", "", "MnPutBlockClick"},
    {"MnTAGIT1", "MnPutBlockLock", "PutBlockLock", "", "MnPutBlockLockClick"},
    {"MnTAGIT1", "MnLockBlock2", "LockBlock", "", "MnLockBlock2Click"},
    {"MnTAGIT1", "MnSID_Poll", "SID_Poll", "", "MnSID_PollClick"},
    {"MnTAGIT1", "MnQuiet", "Quiet", "", "MnQuietClick"},

    // my-dコマンド
    {"MnMyd1", "MnMydRead1", "Read", "", "MnMydRead1Click"},
    {"MnMyd1", "MnMydWrite1", "Write", "", "MnMydWrite1Click"},
    {"MnMyd1", "MnMydWriteByte1", "WriteByte", "", "MnMydWriteByte1Click"},             // expert state only
    {"MnMyd1", "MnMydWriteReread1", "WriteReread", "", "MnMydWriteReread1Click"},       // expert state only

    // カスタムコマンド
    {"MnCustom", "MnCustTI1", "TI", "", ""},                    // hidden
    {"MnCustom", "MnCustTILight1", "TI Light", "", ""},
    {"MnCustom", "MnCustFilips", "フィリップス", "", ""},       // hidden
    {"MnCustom", "MnCustFujitu", "富士通", "", ""},             // hidden
    {"MnCustom", "MnCustSTMicro", "STマイクロ", "", ""},        // hidden
    // カスタムコマンド > TI
    {"MnCustTI1", "Gen_TIInvRead", "Inventory Read", "", ""},
    {"MnCustTI1", "Gen_TIInvMultiRead", "Inventory Multi Read", "", ""},
    {"MnCustTI1", "Gen_TIInvGetSysInfo", "Inventory GetSystemInfo", "", ""},
    {"MnCustTI1", "Gen_TIInvGetSecInfo", "Inventory GetSecInfo", "", ""},
    {"Gen_TIInvRead", "MnTIInventoryRead11", "1", "", "MnTIInventoryRead11Click"},
    {"Gen_TIInvRead", "MnTIInventoryRead12", "16", "", "MnTIInventoryRead11Click"},
    {"Gen_TIInvMultiRead", "MnTIInventoryMultiRead11", "1", "", "MnTIInventoryMultiRead11Click"},
    {"Gen_TIInvMultiRead", "MnTIInventoryMultiRead12", "16", "", "MnTIInventoryMultiRead11Click"},
    {"Gen_TIInvGetSysInfo", "MnTIInventoryGetSystemInfo11", "1", "", "MnTIInventoryGetSystemInfo11Click"},
    {"Gen_TIInvGetSysInfo", "MnTIInventoryGetSystemInfo12", "16", "", "MnTIInventoryGetSystemInfo11Click"},
    {"Gen_TIInvGetSecInfo", "MnTIInventoryGetSecInfo11", "1", "", "MnTIInventoryGetSecInfo11Click"},
    {"Gen_TIInvGetSecInfo", "MnTIInventoryGetSecInfo12", "16", "", "MnTIInventoryGetSecInfo11Click"},
    // カスタムコマンド > TI Light
    {"MnCustTILight1", "MnWrLightPass", "パスワードの書き込み...", "", "MnWrLightPassClick", "Liteへのパスワードの書き込み"},
    {"MnCustTILight1", "MnSetRP", "RPのセット（PWD有効）", "", "MnSetRPClick", "Password Protected Write Enabled"},
    {"MnCustTILight1", "MnLightAFI1", "AFI値の設定...", "", "MnLightAFI1Click", "LiteのAFI値の設定"},
    {"MnCustTILight1", "WriteSingleBlockPwd1", "WriteSingleBlockPwd", "", "WriteSingleBlockPwd1Click",
     "パスワード付き書き込みコマンド"},
    {"MnCustTILight1", "MnKill1", "Kill", "", "MnKill1Click", "キルコマンド（タグの無効コマンド）"},
    // カスタムコマンド > フィリップス
    {"MnCustFilips", "Gen_SLIInvRead", "Inventory Read", "", ""},
    {"MnCustFilips", "Gen_SLIFastInvRead", "Fast Inventory Read", "", ""},
    {"MnCustFilips", "MnSetEAS1", "Set EAS", "", "MnSetEAS1Click"},
    {"MnCustFilips", "MnResetEAS1", "Reset EAS", "", "MnResetEAS1Click"},
    {"MnCustFilips", "MnLockEAS1", "Lock EAS", "", "MnLockEAS1Click"},                  // shown while EnabLockBlock
    {"MnCustFilips", "MnEASAlarm1", "EAS Alarm", "", "MnEASAlarm1Click"},
    {"Gen_SLIInvRead", "InventoryRead11", "1", "", "InventoryRead11Click"},
    {"Gen_SLIInvRead", "InventoryRead12", "16", "", "InventoryRead11Click"},
    {"Gen_SLIFastInvRead", "FastInventoryRead11", "1", "", "FastInventoryRead11Click"},
    {"Gen_SLIFastInvRead", "FastInventoryRead12", "16", "", "FastInventoryRead11Click"},
    // カスタムコマンド > 富士通
    {"MnCustFujitu", "MnMB89EAS1", "EAS", "", "MnMB89EAS1Click"},
    {"MnCustFujitu", "Gen_FujiWriteEAS", "Write EAS", "", ""},
    {"MnCustFujitu", "MnMB89Refresh", "Refresh", "", "MnMB89RefreshClick"},
    {"MnCustFujitu", "MnMB89ReadMulitiBlocksUnlimited1", "Read Muliti Blocks Unlimited", "", "MnMB89ReadMulitiBlocksUnlimited1Click"},
    {"Gen_FujiWriteEAS", "MnFujiEASON", "ON", "", "MnFujiEASONClick"},
    {"Gen_FujiWriteEAS", "MnFujiEASOFF", "OFF", "", "MnFujiEASONClick"},
    // カスタムコマンド > STマイクロ
    {"MnCustSTMicro", "MnACTIVATEEAS1", "ACTIVATE EAS", "", "MnACTIVATEEAS1Click"},
    {"MnCustSTMicro", "MnDEACTIVATEEAS1", "DEACTIVATE EAS", "", "MnDEACTIVATEEAS1Click"},
    {"MnCustSTMicro", "POOLEAS1", "POOL EAS", "", "POOLEAS1Click"},

    // 汎用コマンド
    {"MnDebug1", "MnRestart", "リスタート", "", "MnRestartClick"},
    {"MnDebug1", "MnSetBuz1", "ブザー音１", "", "MnSetBuz1Click"},
    {"MnDebug1", "MnSetBuz2", "ブザー音２", "", "MnSetBuz1Click"},
    {"MnDebug1", "MnLED1", "LED制御", "", "MnLED1Click"},
    {"MnDebug1", "MnLEDBUZ1", "LED&&BUZ", "", "MnLEDBUZ1Click"},                        // hidden
    {"MnDebug1", "MnGetRomVer", "ＲＯＭバージョンの取得", "", "MnGetRomVerClick"},
    {"MnDebug1", "MnReadRAM1", "RAMデータの取得...", "", "MnReadRAM1Click"},             // expert state only
    {"MnDebug1", "MnWriteRAM1", "RAMデータの書き込み...", "", "MnWriteRAM1Click"},       // expert state only
    {"MnDebug1", "MnIOPORT1", "汎用入出ポートからの読み込み", "", "MnIOPORT1InClick"},
    {"MnDebug1", "MnIOPORT2", "汎用入出力ポートへの書き込み", "", "MnIOPORT2InClick"},
    {"MnDebug1", "MnWriteEXT1", "拡張ポートへの書込...", "", "MnWriteEXT1Click"},        // hidden
    {"MnDebug1", "MnSelRy", "アンテナの選択...", "Ctrl+Alt+A", "MnSelRyClick"},          // expert state only
    {"MnDebug1", "Gen_TxOnOff", "TX ON/OFF", "", ""},
    {"MnDebug1", "MnPowerDown", "パワーダウンモード", "", "MnPowerDownClick"},
    {"MnDebug1", "MnGetPWMode", "パワー状態の取得", "", "MnGetPWModeClick"},
    {"MnDebug1", "MnGetErrStatus", "エラー状態の取得", "", "MnGetErrStatusClick"},
    {"MnDebug1", "MnEEPROM1", "EEPROMの初期化", "", "MnEEPROM1Click"},                  // shown by Shift+Ctrl double click on ToolBar1
    {"MnDebug1", "MnGetUIDNum", "UIDの数の取得", "", "MnGetUIDNumClick"},
    {"MnDebug1", "GetUIDData", "UIDデータの取得...", "", "GetUIDDataClick"},
    {"MnDebug1", "MnGetCUID", "カレントUIDの取得", "", "MnGetCUIDClick"},                // hidden
    {"MnDebug1", "MnSetCUID", "カレントUIDの設定", "", "MnSetCUIDClick"},                // hidden
    {"MnDebug1", "MnGetModelName", "機種名の取得", "", "MnGetModelNameClick"},           // hidden
    {"MnDebug1", "MnQUIT_Cmd", "QUITコマンド", "", ""},          // hidden
    {"MnDebug1", "MnSimpleRead", "シンプルリードコマンド", "", "MnSimpleReadClick"},
    {"MnDebug1", "N12", "-", "", ""},                           // shown when fCmdOutpStr
    {"MnDebug1", "MnCmdOutp", "コマンド発行...", "", "MnCmdOutpClick"},                  // shown when fCmdOutpStr
    {"MnDebug1", "MnTagData1", "Tag Data...", "", "MnTagData1Click"},
    {"MnDebug1", "ReadBytes1", "ReadBytesコマンド...", "", "ReadBytes1Click"},
    {"MnDebug1", "WriteBytes1", "WriteBytesコマンド...", "", "WriteBytes1Click"},
    {"MnDebug1", "MnLockBytes1", "LockBytesコマンド...", "", "MnLockBytes1Click"},       // hidden
    {"MnDebug1", "Inventory16Slots1", "Inventory16Slotsコマンド...", "", "Inventory16Slots1Click"},   // shown when fUseInv16SlotsCmd
    {"MnDebug1", "ReadLoop1", "ReadLoopコマンド...", "", "ReadLoop1Click"},
    {"MnDebug1", "ReadLoopPolling1", "ReadLoop Pollingコマンド", "", ""},               // shown when fCustomCmd1
    {"MnDebug1", "MnCommCommand", "CommCommand", "", ""},                              // shown when fCommComand
    // 汎用コマンド > TX ON/OFF
    {"Gen_TxOnOff", "MnTxON", "ON", "", "MnTxONClick"},
    {"Gen_TxOnOff", "MnTXOFF", "OFF", "", "MnTxONClick"},
    {"Gen_TxOnOff", "MnTXOFFON1", "OFF->ON", "", "MnTxONClick"},
    // 汎用コマンド > (QUIT)
    {"MnQUIT_Cmd", "MnQUIT_Cmd1", "レスポンスなし", "", "MnQUIT_Cmd1Click"},
    {"MnQUIT_Cmd", "MnQUIT_Cmd2", "常にACKを返す", "", "MnQUIT_Cmd1Click"},
    {"MnQUIT_Cmd", "MnQUIT_Cmd3", "ACK/NACKを返す", "", "MnQUIT_Cmd1Click"},
    // 汎用コマンド > ReadLoop Pollingコマンド
    {"ReadLoopPolling1", "MnRDLoopPolCmd", "スタート", "", "MnRDLoopPolCmdClick"},
    {"ReadLoopPolling1", "MnRDLoopPolGet", "データ受信", "", "MnRDLoopPolGetClick"},
    // 汎用コマンド > CommCommand
    {"MnCommCommand", "MnCommRead1", "Read", "", "MnCommRead1Click"},
    {"MnCommCommand", "MnCommWrite1", "Write", "", "MnCommWrite1Click"},
    {"MnCommCommand", "MnTransmit1", "Transmit", "", "MnTransmit1Click"},

    // 設定
    {"MnSet1", "MnSetCOMPort", "COMポートの設定...", "", "MnSetCOMPortClick"},        // serial link only
    {"MnSet1", "MnComPara", "通信パラメータ...", "", "MnComParaClick"},               // serial link only
    {"MnSet1", "MnSetTCPIP1", "LAN接続の設定...", "", "MnSetTCPIP1Click"},            // TCP/IP link only
    {"MnSet1", "MnSetSpeed", "通信スピードの設定", "", ""},                           // shown when fVER121
    {"MnSet1", "MnChkPort", "ポートチェック", "", "MnChkPortClick"},
    {"MnSet1", "MnConfig1", "環境設定...", "", "MnConfig1Click"},
    {"MnSet1", "Gen_EASSet", "EASの設定", "", ""},
    {"MnSet1", "MnSetDousa", "動作モードの設定...", "", "MnSetDousaClick"},
    {"MnSet1", "MnSetMode1", "モード設定", "", ""},              // expert state only
    {"MnSet1", "MnSelAntena", "アンテナの選択...", "", "MnSelAntenaClick"},
    {"MnSet1", "MnSetUserCode", "ユーザーコード...", "", "MnSetUserCodeClick"},          // expert state only
    {"MnSet1", "MnSetMemSW", "メモリースイッチ...", "", "MnSetMemSWClick"},              // expert state only
    {"MnSet1", "MnEEPROM", "アンテナ設定...", "", "MnEEPROMClick"},                      // hidden
    {"MnSet1", "MnSetWaitTimer", "ウエイトタイマーの設定...", "", "MnSetWaitTimerClick"}, // expert state only
    {"MnSet1", "MnSetRetry", "リトライ回数の設定", "", "MnSetRetryClick"},               // shown when fDispEXTSet1
    {"MnSet1", "MnScanModeSet", "ScanMode値の設定...", "", "MnScanModeSetClick"},        // hidden
    {"MnSet1", "MnSetRWIDNUM", "Ｒ／ＷのＩＤの登録", "", "MnSetRWIDNUMClick"},           // shown when fDispEXTSet1
    {"MnSet1", "MnChkDataTime", "２度読み禁止時間", "", "MnChkDataTimeClick"},           // hidden
    {"MnSet1", "MnTXOffTime1", "TXｏｆｆ時間の設定...", "", "MnTXOffTime1Click"},        // hidden
    {"MnSet1", "MnTimingRegister1", "Timing Registerの設定...", "", "MnTimingRegister1Click"},   // hidden
    {"MnSet1", "MnSetBlockSize", "ブロックサイズの設定", "", "MnSetBlockSizeClick"},     // hidden
    {"MnSet1", "MnSetAFI", "AFIの設定...", "", "MnSetAFIClick"},                         // shown when fDispEXTSet1
    {"MnSet1", "MnGetErrRate", "エラー率の取得", "", "MnGetErrRateClick"},
    {"MnSet1", "MnClearErrRate", "エラー率のクリア", "", "MnClearErrRateClick"},
    {"MnSet1", "MnPolWrite1", "ポーリングライトコマンド", "", "MnPolWrite1Click"},       // expert state only
    {"MnSet1", "MnParaData1", "パラメータの設定", "", ""},        // hidden
    {"MnSet1", "Gen_SelTag", "タグの選択", "", ""},              // hidden
    {"MnSet1", "MnEnableEAS1", "EASモードの設定...", "", "MnEnableEAS1Click"},
    {"MnSet1", "Gen_AntSwitch", "アンテナ切替の設定", "", ""},
    {"MnSet1", "MnSetIO1", "I/Oポートの設定...", "", "MnSetIO1Click"},
    {"MnSet1", "MnSetAnci", "アンチコリジョン設定", "", ""},     // shown when fDispEXTSet1
    {"MnSet1", "Gen_InvTrig", "インベントリ時のトリガ入力", "", ""},   // hidden
    {"MnSet1", "MnInventoryAFI1", "Inventory時のAFI", "", ""},   // shown when fDispEXTSet1
    {"MnSet1", "MnAFI1", "AFI値の指定", "", ""},                 // shown when fDispEXTSet1
    {"MnSet1", "MnSetBuz", "ブザーの選択", "", ""},              // shown when fDispEXTSet1
    {"MnSet1", "MnNoReadCmd", "ノーリードコマンド", "", ""},     // shown when fDispEXTSet1
    {"MnSet1", "MnBuzFreq", "ブザーの周波数", "", ""},           // shown when fSetBuzFreq
    {"MnSet1", "MnTagTest1", "タグ検査モードの設定", "", ""},    // shown when fTagTest1
    {"MnSet1", "MnSetEEPROM", "EEPROMの設定...", "", "MnSetEEPROMClick"},               // expert state only
    {"MnSet1", "MnSetPara3", "R/Wのパラメータ設定...", "Ctrl+Alt+P", "MnSetPara3Click"},
    {"MnSet1", "MnReadEEPROM2", "EEPROM２のリード...", "", "MnReadEEPROM2Click"},
    {"MnSet1", "MnSetEEPROM2", "EEPROMの設定2...", "", "MnSetEEPROM2Click"},
    {"MnSet1", "EEPROM21", "EEPROM2の設定...", "", "EEPROM21Click"},                    // expert state only
    {"MnSet1", "MnRDLoop1", "RDLoopモードの設定...", "", "MnRDLoop1Click"},             // shown when fDispEXTSet1
    {"MnSet1", "MnTelnet1", "ネットワークボードの設定値...", "", "MnTelnet1Click"},     // TCP/IP link only
    {"MnSet1", "MnPing", "PINGの実行...", "", "MnPingClick"},                           // TCP/IP link only
    // 設定 > 通信スピードの設定
    {"MnSetSpeed", "Gen_9600bps", "9600bps", "", "Mn384kbpsClick"},
    {"MnSetSpeed", "Gen_192kbps", "19.2kbps", "", "Mn384kbpsClick"},
    {"MnSetSpeed", "Mn384kbps", "38.4kbps", "", "Mn384kbpsClick"},
    // 設定 > EASの設定
    {"Gen_EASSet", "MnEASON1", "ON", "", "MnEASON1Click"},
    {"Gen_EASSet", "MnEASOFF1", "OFF", "", "MnEASOFF1Click"},
    // 設定 > (タグの動作モード)
    {"MnSetMode1", "MnSetMode2", "モード設定...", "", "MnSetMode2Click"},
    {"MnSetMode1", "MnModeSet3", "モード設定（EEPRON）...", "", "MnSetMode2Click"},
    // 設定 > (パラメータ番号)
    {"MnParaData1", "MnSetTagID", "SetTagID", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetProductCode", "SetProductCode", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetAFICode", "SetAFICode", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetRWIDNUNM", "SetRWIDNUNM", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetMemSw11", "SetMemSw", "", "MnSetMemSw11Click"},
    {"MnParaData1", "MnSetRETRYNO", "SetRETRYNO", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetCHKDATANUM", "SetCHKDATANUM", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetLedTagDetCou", "SetLedTagDetCou", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetINSIGCHKNUM", "SetINSIGCHK_NUM", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetChkDataTime", "SetChkDataTime", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetBlockSize1", "SetBlockSize", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetmydBlockSize1", "SetmydBlockSize", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetTimRegData", "SetTimRegData", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetScanMode", "SetScanMode", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetdummy1", "SetMemSW5", "", "MnSetTagIDClick"},
    {"MnParaData1", "MnSetdummy2", "SetMemSW6", "", "MnSetTagIDClick"},
    // 設定 > タグの選択
    {"Gen_SelTag", "MnSelTag1", "TI,my-d,フィリップス", "", "MnSelTag1Click"},
    {"Gen_SelTag", "MnSelTag2", "富士通", "", "MnSelTag1Click"},
    // 設定 > アンテナ切替の設定
    {"Gen_AntSwitch", "MnQV5M905D1", "QV5-M905D...", "", "MnQV5M905D1Click"},
    {"Gen_AntSwitch", "MnSelAnt2", "切替基板使用...", "", "MnSelAnt2Click"},
    // 設定 > アンチコリジョン設定
    {"MnSetAnci", "MnAntiNormal", "通常処理", "", "MnAntiNormalClick"},
    {"MnSetAnci", "MnAntiFast", "高速処理", "", "MnAntiNormalClick"},
    // 設定 > インベントリ時のトリガ入力
    {"Gen_InvTrig", "MnInvTrigOFF", "無効", "", "MnInvTrigONClick"},
    {"Gen_InvTrig", "MnInvTrigON", "有効", "", "MnInvTrigONClick"},
    // 設定 > Inventory時のAFI
    {"MnInventoryAFI1", "MnInventoryAFI_OFF", "指定しない", "", "MnInventoryAFI_ONClick"},
    {"MnInventoryAFI1", "MnInventoryAFI_ON", "指定する", "", "MnInventoryAFI_ONClick"},
    // 設定 > AFI値の指定
    {"MnAFI1", "MnAFIOff", "指定しない", "", "MnAFIOffClick"},
    {"MnAFI1", "MnAFIOn", "指定する", "", "MnAFIOffClick"},
    // 設定 > ブザーの選択
    {"MnSetBuz", "MnSetBuz_1", "他励式ブザー", "", "MnSetBuz_1Click"},
    {"MnSetBuz", "MnSetBuz_2", "自励式ブザー", "", "MnSetBuz_1Click"},
    // 設定 > ノーリードコマンド
    {"MnNoReadCmd", "MnNoReadCmd_OFF", "使用しない", "", "MnNoReadCmd_ONClick"},
    {"MnNoReadCmd", "MnNoReadCmd_ON", "使用する", "", "MnNoReadCmd_ONClick"},
    // 設定 > ブザーの周波数
    {"MnBuzFreq", "MnBuzFreq5KHz", "5KHz", "", "MnBuzFreq5KHzClick"},
    {"MnBuzFreq", "MnBuzFreq2KHz", "2KHｚ（可変）", "", "MnBuzFreq5KHzClick"},
    {"MnBuzFreq", "MnBuzFreq2", "周波数設定...", "", "MnBuzFreq2Click"},                // hidden
    // 設定 > タグ検査モードの設定
    {"MnTagTest1", "MnTagTest1ON", "ON", "", "MnTagTest1ONClick"},
    {"MnTagTest1", "MnTagTest1OFF", "OFF", "", "MnTagTest1ONClick"},
    {"MnTagTest1", "MnTagTest1Para", "パラメータ", "", "MnTagTest1ParaClick"},

    // ゲート用コマンド
    {"MnGateCmd", "MnGateMode", "動作モード", "", "MnGateModeClick"},
    {"MnGateCmd", "MnGeteEEPROM", "EEPROMデータ", "", "MnGeteEEPROMClick"},
    {"MnGateCmd", "MnGateDispOutSate", "表示＆出力状態", "", "MnGateDispOutSateClick"},
    {"MnGateCmd", "MnSensorState", "センサー状態", "", "MnSensorStateClick"},
    {"MnGateCmd", "MnGateEEPROM_READ", "EEPROM_READ", "", "MnGateEEPROM_READClick"},    // hidden
    {"MnGateCmd", "MnGateEEPROM_WRITE", "EEPROM_WRITE", "", "MnGateEEPROM_WRITEClick"}, // hidden
    {"MnGateCmd", "MnCountEEPROM", "人数カウント設定...", "", "MnCountEEPROMClick"},     // hidden
    {"MnGateCmd", "MnCountData", "人数カウントデータ...", "", "MnCountDataClick"},       // hidden
    {"MnGateCmd", "MnContTimgRes", "人数カウントのタイミングのリセット", "", "MnContTimgResClick"},
    {"MnGateCmd", "MnDispCountDlg", "人数カウントダイアログ...", "", "MnDispCountDlgClick"},
    {"MnGateCmd", "MnMelodyLEDCmd", "メロディ、ランプ制御コマンド...", "", "MnMelodyLEDCmdClick"},

    // K714用コマンド
    {"K7141", "MnK714outinfo", "表示＆出力状態...", "", "MnK714outinfoClick"},
    {"K7141", "MnK714mcountvalu", "カウント値...", "", "MnK714mcountvaluClick"},
    {"K7141", "MnK714spkvolume", "電子ボリューム値...", "", "MnK714spkvolumeClick"},
    {"K7141", "MnK714ROM1", "K714 ROMバージョン", "", "MnK714ROM1Click"},
    {"K7141", "MnK714GetType", "K714 機種名取得", "", "MnK714GetTypeClick"},
    {"K7141", "MnK714GCount", "人数カウントダイアログ...", "", "MnK714GCountClick"},
    {"K7141", "MnK714_Sepa", "-", "", ""},                       // shown when fK714 && fK714Cmd
    {"K7141", "MnK714ReStart", "リスタート", "", "MnK714ReStartClick"},                // shown when fK714 && fK714Cmd
    {"K7141", "MnK714Bps", "通信スピード取得・設定...", "", "MnK714BpsClick"},         // shown when fK714 && fK714Cmd
    {"K7141", "MnK714ProgMode", "ファーム書き込みモード", "", "MnK714ProgModeClick"},  // shown when fK714 && fK714Cmd
    {"K7141", "IOBEEPROMCmd", "IOボードEEPROM初期化コマンド", "", "IOBEEPROMCmdClick"}, // hidden

    // ヘルプ(&H)
    {"Gen_Help", "HelpAbout1", "バージョン情報(&A)...", "", "HelpAbout1Execute"},   // bound to the action HelpAbout1

    // ---------------------------------------------------------------- pop-up menu of the grid and the log
    {"PopupMenu1", "MnGridClr", "クリア", "F9", "MnGridClrClick"},
    {"PopupMenu1", "Sep_PopupMenu1_1", "-", "", ""},
    {"PopupMenu1", "Copy1", "Copy", "", "Copy1Click"},
    {"PopupMenu1", "Sep_PopupMenu1_2", "-", "", ""},
    {"PopupMenu1", "MnSetCmd1", "コマンドモード", "F5", "MnSetCmd1Click"},
    {"PopupMenu1", "MnSetAuto1", "オートスキャン", "F6", "MnSetAuto1Click"},
    {"PopupMenu1", "MnSetInv1", "連続インベントリ", "F8", "MnSetInv1Click"},

    // ---------------------------------------------------------------- tool bar (double click: ToolBar1DblClick)
    {"ToolBar1", "TBtModeSet", "タグの動作モードの設定", "", "MnSetMode2Click"},
    {"ToolBar1", "TBtSetConf", "動作モードの設定", "", "MnSetDousaClick"},
    {"ToolBar1", "TBtDataWrite", "タグへのデータの書き込み", "", "MnDataWriteClick"},
    {"ToolBar1", "ToolButton2", "", "", "ToolButton2Click"},     // hidden; does nothing
    {"ToolBar1", "ToolButton3", "", "", ""},                     // no caption, hint or handler known
    {"ToolBar1", "ToolButton4", "", "", ""},                     // no caption, hint or handler known
    {"ToolBar1", "TBtSetCmdMode", "コマンドモードへ", "", "MnSetCmdModeClick"},        // check-button group with the next two
    {"ToolBar1", "TBtSetATRMD", "オートスキャンモードへ", "", "MnSetCmdModeClick"},
    {"ToolBar1", "TBtSetTest1Mode", "連続インベントリモードへ", "", "MnSetCmdModeClick"},
    {"ToolBar1", "ToolButton1", "", "", ""},                     // no caption, hint or handler known
    {"ToolBar1", "ToolButton5", "", "", ""},                     // no caption, hint or handler known
};
