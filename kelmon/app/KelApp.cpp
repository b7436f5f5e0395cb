/*
 * Starts and ends the application. A second start finds the running main window by class name,
 * brings it forward and sends it a fixed 310-byte block with the document path through
 * WM_COPYDATA; the first start registers that class and becomes the instance. InitInstance then
 * loads and clamps the settings, installs the head dialogs, makes the template and main frame,
 * processes the command line and only then starts the background services. Help requests are
 * folded to shared topics. ExitInstance takes the singletons down in an order where each goes
 * before the things it uses.
 */
#include "app/KelApp.h"
#include "app/AboutDlg.h"
#include "app/SplashDlg.h"

#include "ResourceDll.h"
#include "analysis/Analyse.h"
#include "dialogs/AnalysisDlg.h"
#include "analysis/Library.h"
#include "app/IdleWatcher.h"
#include "app/KelCMDIChildWnd.h"
#include "app/MainFrm.h"
#include "app/WindowActivationManager.h"
#include "dialogs/HeadDialogs.h"
#include "dialogs/HeadLockDlg.h"
#include "dialogs/HeadLockPassword.h"
#include "dialogs/HeadPortLock.h"
#include "dialogs/ParamMessage.h"
#include "doc/KelDoc.h"
#include "doc/KelDocTemplate.h"
#include "foundation/AppUiState.h"
#include "foundation/Paths.h"
#include "head/Head.h"
#include "ports/PortList.h"
#include "ports/PortMonitor.h"
#include "res/resource.h"
#include "settings/AppSettings.h"
#include "view/KelView.h"
#include "win32/textfield.h"

#include <cstdio>
#include <cstring>
#include <string>

// Tells ExitInstance whether this start owns the class, and so whether to unregister it and save
// the settings.
int g_frameClassRegistered = 0;

// ---- Second start ------------------------------------------------------------------------------

BOOL MakeSecondInstanceData(const char* path, SecondInstanceData& data)
{
    // Zero-filling leaves the unused path bytes and the reserved bytes zero. A path of exactly 260
    // characters then has no terminator.
    std::memset(&data, 0, sizeof data);
    // On failure the tag is never written, so such a block could not pass ReadSecondInstanceData.
    if (!kel::CopyToFullField(data.path, kel::FieldText(path)))
        return FALSE;
    // Copies 15 bytes: the 14 letters and the terminator.
    std::memcpy(data.tag, SecondInstanceData::kTag, sizeof data.tag);
    return TRUE;
}

BOOL ReadSecondInstanceData(const COPYDATASTRUCT* copyData, CString& path)
{
    // A block too short for its tag is not read past its end.
    if (!copyData || !copyData->lpData || copyData->cbData < offsetof(SecondInstanceData, reserved))
        return FALSE;
    const char* bytes = static_cast<const char*>(copyData->lpData);
    // The terminator is compared too, so a tag with more letters after "SecondInstance" fails.
    if (std::memcmp(bytes + offsetof(SecondInstanceData, tag), SecondInstanceData::kTag, 15) != 0)
        return FALSE;
    // strnlen stops at 260, so a path that fills the field without a terminator ends there and
    // does not run into the tag.
    path = CString(bytes, static_cast<int>(strnlen(bytes, SecondInstanceData::kPathChars)));
    return TRUE;
}

int ActivateRunningInstance()
{
    // This runs before RegisterFrameClass registers the class, so a start never finds its own
    // window.
    CWnd* running = CWnd::FindWindow(kMainFrameClass, nullptr);
    if (!running)
        return 1;
    HWND frame = running->GetSafeHwnd();
    // The last active popup, such as a modal dialog, is raised above the frame so that it is not
    // hidden behind it.
    HWND popup = ::GetLastActivePopup(frame);
    ::BringWindowToTop(frame);
    if (::IsIconic(frame))
        ::ShowWindow(frame, SW_RESTORE);
    if (popup && popup != frame)
        ::BringWindowToTop(popup);

    // With no file on the command line there is nothing to hand over. It still returns 0, so this
    // start ends.
    CCommandLineInfo info;
    AfxGetApp()->ParseCommandLine(info);
    if (info.m_strFileName.IsEmpty())
        return 0;
    SecondInstanceData data;
    if (!MakeSecondInstanceData(info.m_strFileName, data))
    {
        // A cut path would open another file, or none: the user is told instead.
        const std::string text = "The path is too long (at most " + std::to_string(SecondInstanceData::kPathChars) +
                                 " characters) to hand to the running KEL:\n" + info.m_strFileName.GetString();
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }

    // A window of ours to name as the sender (never shown; it deletes itself with its window).
    auto* sender = new CFrameWnd;
    // The sender's handle goes in WM_COPYDATA's wParam; when its window fails, NULL is sent.
    if (!sender->Create(nullptr, "temp", WS_POPUP | WS_BORDER | WS_SYSMENU, CRect(0, 0, 2, 2)))
        sender = nullptr; // a frame whose window failed is gone already
    COPYDATASTRUCT copyData{};
    copyData.dwData = 0;
    copyData.cbData = sizeof data;
    copyData.lpData = &data;
    // SendMessage returns only after the running instance has handled the block, so the block on
    // this stack stays valid throughout.
    if (frame)
        ::SendMessage(frame, WM_COPYDATA, reinterpret_cast<WPARAM>(sender ? sender->GetSafeHwnd() : NULL),
                      reinterpret_cast<LPARAM>(&copyData));
    else
        ::MessageBox(NULL, "Can't send WM_COPYDATA", "MyApp", MB_OK);
    if (sender)
        sender->DestroyWindow();
    return 0;
}

BOOL RegisterFrameClass()
{
    // 0 means another instance took over, so this start ends before registering anything.
    if (!ActivateRunningInstance())
        return FALSE;
    WNDCLASS wc{};
    // kMainFrameClass is the name a later start's FindWindow looks for.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = ::LoadIcon(wc.hInstance, MAKEINTRESOURCE(IDR_MAINFRAME));
    wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kMainFrameClass;
    if (!AfxRegisterClass(&wc))
        return FALSE;
    g_frameClassRegistered = 1;
    return TRUE;
}

// ---- Background services -------------------------------------------------------------------

void StartBackgroundServices()
{
    CResourceDll::Instance();
    CPortMonitor::Instance().Start();
    // The head dialogs take a port's lock once the monitor has made the locks.
    CHeadPortLock::SetFinder(CHeadPortLock::FindInProgramPortList);
    // A line that goes while no scan runs lets its document go of the head too.
    CHead::SetLineLostNotice(CMainFrame::NoticeHeadLineLost);
    // The maintenance indexes were clamped to 0..7 in InitInstance; index 2, for example, gives a
    // 5-minute delay. Arm starts a tracker only when one delay is non-zero.
    const CAppSettings* settings = CAppSettings::GetInstance();
    CIdleWatcher* watcher = CIdleWatcher::GetInstance();
    watcher->m_nCemDelay = MaintenanceDelayMinutes(settings->m_cemMaintenance);
    watcher->m_nFilamentDelay = MaintenanceDelayMinutes(settings->m_filamentMaintenance);
    watcher->Arm();
}

CView* GetActiveMDIView()
{
    // Null when there is no main window yet or it is not an MDI frame.
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        return nullptr;
    CMDIChildWnd* child = static_cast<CMDIFrameWnd*>(main)->MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

CString HelpFilePath()
{
    // With no program folder known, "." is used and the path becomes relative.
    const std::string folder = ProgramFolder();
    return CString(JoinPath(folder.empty() ? "." : folder, "kelHlp3_0.chm").c_str());
}

DWORD_PTR FoldHelpContext(DWORD_PTR context)
{
    // A context from 0x1E110 through 0x1E11F folds to 0x1E110; 0x1E115, for example, gives
    // 0x1E110. Contexts not listed pass through unchanged.
    if (context >= 0x1E110 && context <= 0x1E11F)
        return 0x1E110;
    if (context == 0x40004 || context == 0x1EF00 || (context >= 0x4000A && context <= 0x40012))
        return 0x40004;
    switch (context)
    {
    case 0x40008:
    case 0x1EF02:
        return 0x40008;
    case 0x40009:
    case 0x1EF03:
        return 0x40009;
    case 0x20077:
        return 0x18020;
    case 0x20078:
    case 0x20079:
        return 0x1803E;
    case 0x20081:
        return 0x1805F;
    case 0x20096:
        return 0x18053;
    case 0x200A1:
        return 0x18063;
    case 0x200A2:
        return 0x18064;
    case 0x200A3:
        return 0x18068;
    case 0x200B3:
        return 0x18069;
    case 0x20608:
        return 0x1806A;
    case 0x200B2:
        return 0x1806B;
    default:
        return context;
    }
}

// ---- CKelApp ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CKelApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
// File > Exit closes the main window, which asks about modified documents.
ON_COMMAND(ID_APP_EXIT, CWinApp::OnAppExit)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CKelApp::CKelApp() : CWinApp("KEL") {}

BOOL CKelApp::InitInstance()
{
    // This is the first step, so a second start ends before the settings, the splash or any
    // window.
    if (!RegisterFrameClass())
        return FALSE;
    SetRegistryKey(CAppSettings::kRootPath);
    m_strHelpFile = HelpFilePath();
    m_pszHelpFilePath = m_strHelpFile;
    ShowSplash();

    CAppUiState* ui = CAppUiState::GetInstance();
    ui->m_hCursor = LoadCursor(IDC_KEL_CURSOR);
    ui->m_hChartCursor = ::LoadCursor(AfxGetResourceHandle(), "CHARTCUR");

    // The recent-file list keeps six entries.
    LoadStdProfileSettings(6);
    CAppSettings* settings = CAppSettings::GetInstance();
    settings->Load();
    // An index outside 0..7 is stored back as 0 (never), so a later Save writes the value that was
    // actually used; a stored 9, for example, becomes 0.
    if (settings->m_filamentMaintenance < 0 || settings->m_filamentMaintenance > 7)
        settings->m_filamentMaintenance = 0;
    if (settings->m_cemMaintenance < 0 || settings->m_cemMaintenance > 7)
        settings->m_cemMaintenance = 0;
    settings->DefaultLogFolders();
    LoadHeadLockPassword();

    // What the head layer waits for from the program.
    CHeadDialogs::Install();

    AddDocTemplate(new CKelDocTemplate(IDR_KELTYPE, RUNTIME_CLASS(CKelDoc), RUNTIME_CLASS(CKelCMDIChildWnd),
                                       RUNTIME_CLASS(CKelView), this));

    // A frame whose creation failed has deleted itself with its window.
    auto* frame = new CMainFrame;
    // On failure the frame object is already gone, so FALSE is returned without deleting it.
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return FALSE;
    // Overrides the requested show command, so the frame is always shown maximized below.
    m_nCmdShow = SW_SHOWMAXIMIZED;
    m_pMainWnd = frame;
    frame->DragAcceptFiles(TRUE);

    CCommandLineInfo info;
    ParseCommandLine(info);
    // Opens the document named on the command line or makes a new one; FALSE ends the start.
    if (!ProcessShellCommand(info))
        return FALSE;
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    // The frame has just painted for the first time.
    AnnounceFirstPaint("kelmon: first paint");

    // The monitor and the idle thread start only after the frame has been shown and painted.
    StartBackgroundServices();
    return TRUE;
}

void CKelApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    CWinApp::WinHelp(FoldHelpContext(dwData), nCmd);
}

void CKelApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}

void CKelApp::AnnounceFirstPaint(const char* line)
{
    char announce[8];
    // Only a non-empty value matters, whatever its length: a value longer than the buffer still
    // returns a size above 0.
    if (::GetEnvironmentVariable("KEL_ANNOUNCE_FIRST_PAINT", announce, sizeof announce) > 0)
    {
        std::fputs(line, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

void CKelApp::ShowSplash()
{
    CSplashDlg splash;
    splash.DoModal();
}

CAnalysisView* CKelApp::NewAnalysisView()
{
    return new CAnalysisDlg(this);
}

HWND CKelApp::GetNoticeWindow()
{
    // Notices go to the active view's window; NULL when no document window is active.
    CView* view = GetActiveMDIView();
    return view ? view->GetSafeHwnd() : NULL;
}

int CKelApp::ExitInstance()
{
    // Only the start that registered the class unregisters it.
    if (g_frameClassRegistered)
        ::UnregisterClass(kMainFrameClass, AfxGetInstanceHandle());
    // Nothing the program installed may outlive what it reaches.
    CHeadPortLock::SetFinder(nullptr);
    CHead::SetLineLostNotice(nullptr);
    // No task or thread below waits out a port's probe.
    CPortList::BeginShutdown();
    CResourceDll::Unload();
    // The idle tracker's thread uses the port list and its locks: it ends before either goes.
    CIdleWatcher::DestroyInstance();
    CPortMonitor::Destroy();
    CWindowActivationManager::Destroy();
    // The port list goes after the monitor and the idle watcher, which both use it.
    CPortList::Destroy();
    CParamMessageHub::Destroy();
    CAppUiState::DestroyInstance();
    // Only the running instance saves the settings; a start that handed its document over never
    // writes them.
    if (g_frameClassRegistered)
        CAppSettings::GetInstance()->Save();
    CAppSettings::DestroyInstance();
    g_frameClassRegistered = 0;
    return CWinApp::ExitInstance();
}
