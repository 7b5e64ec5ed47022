// Every text that the program shows, in one table: message boxes, their
// captions, the prompts and the wizard's information line. The sources are
// compiled to code page 932, so each is Shift-JIS bytes. fa2 quotes them
// from here when it tells what the program would show. Texts with %s or %i
// are wsprintfA formats; a value from a file is only ever an argument.
#pragma once

// ---- Captions ---------------------------------------------------------------
inline constexpr char SetupErrorCaption[] = "INSTCMMN";
// WindowTitle from program load until start-up composes it.
inline constexpr char InitialWindowTitle[] = "UPDATE";
// WindowTitle: game title, version.
inline constexpr char WindowTitleFormat[] = "%s アップデート %s";

// ---- Start-up -----------------------------------------------------------------
inline constexpr char PackageMissingMessage[] = "UPDATE.FA2 not found";
inline constexpr char PackageDamagedMessage[] = "UPDATE.FA2 is damaged";
inline constexpr char PackageUnreadableMessage[] = "RESOURCE READ ERROR";
inline constexpr char UpdateIniMissingMessage[] = "UPDATE.INI not found at UPDATE.FA2";
// The game title of UPDATE.INI.
inline constexpr char NotInstalledMessage[] = "「%s」がインストールされていません";
inline constexpr char SetupIniMissingMessage[] =
    "インストール先に \"SETUP.INI\" ファイルが見つかりません";
// The running game's title.
inline constexpr char GameRunningPrompt[] =
    "「%s」が実行中です。アップデートを続行する場合はゲームを終了してから [OK] "
    "を、アップデートを中止する場合は [キャンセル] を押して下さい";
inline constexpr char InterruptedMessage[] = "アップデートが中断されました";

// ---- Profile reads and SETUP.INI ------------------------------------------------
// The key; section and key.
inline constexpr char SetupKeyMissingMessage[] = "SETUP.INI : %s キーが存在しません";
inline constexpr char ProfileKeyMissingMessage[] = "%s : %s キーが存在しません";
inline constexpr char SetupBmpErrorMessage[] = "SETUP.INI : SetupBmps エラー";
inline constexpr char InstallSelectsOverMessage[] = "SETUP.INI : InstallSelect オーバー";
inline constexpr char ShortcutsOverMessage[] = "SETUP.INI : Shortcuts オーバー";
// The key whose list is short.
inline constexpr char SetupKeyErrorMessage[] = "SETUP.INI : %s エラー";
// Defaults of SETUP.INI's optional texts.
inline constexpr char DefaultDirectXMessage[] = "ＤｉｒｅｃｔＸをインストールする";
inline constexpr char DefaultSelectSetupMessage[] = "インストール方法を選択して下さい";

// ---- Member extraction -----------------------------------------------------------
inline constexpr char MemberMissingMessage[] = "Can't Find File in Resource !!";
// Drive, missing bytes.
inline constexpr char MemberSpaceMessage[] =
    "ディスク容量が足りません。%s ドライブに %u バイトの空き容量が必要です";
inline constexpr char NoMemoryMessage[] = "Can't Allocate Memory !!";

// ---- The wizard and the update run ------------------------------------------------
// The installed game's title.
inline constexpr char StartPageText[] = "「%s」のアップデートを開始します";
inline constexpr char ConfirmPageText[] = "アップデートを実行します";
// Drive, missing bytes.
inline constexpr char ShortageText[] =
    "ディスク容量が足りません。\r%s ドライブに %i バイトの空き容量が必要です";
inline constexpr char RunningText[] = "アップデートを実行しています";
inline constexpr char NothingSelectedMessage[] = "No 'UpdateFileXX' and 'CopyFileXX'";
inline constexpr char WriteFailedMessage[] = "ファイルの書き込みに失敗しました";
// The installed game's title, disc number.
inline constexpr char DiscPrompt[] = "ＣＤ－ＲＯＭドライブに「%s」ディスク %i を入れて下さい";
// The copy entry's path.
inline constexpr char CopyingText[] = "%s をコピーしています";
inline constexpr char CopyFailedMessage[] = "SETUP.INI : \"%s\" のコピーに失敗しました";
inline constexpr char CompletedText[] = "アップデートは完了しました";
inline constexpr char DoneCaption[] = "完了";
