// The Qt prompt service, offscreen: message boxes answered by clicking their buttons, the common
// dialogs, and the conversions behind the file dialogs.
#include "PromptService.h"

#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"
#include "win32/kernel.h"
#include "win32/uidriver.h"
#include "win32/userdialog.h"
#include "win32qt/Prompt.h"
#include "win32qt/QtBackend.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace
{

using kel::PromptKind;
using kel::PromptRequest;

// Acts once on the first visible window of type T, from Qt's event loop (the dialog's own loop).
template <class T> void WhenShown(std::function<void(T*)> act)
{
    // The timer is unparented and heap-allocated so it outlives this call; it polls every 5 ms
    // because the dialog appears only once the call under test enters its own modal loop, and that
    // loop is what makes the timer fire.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout,
                     [timer, act]
                     {
                         // Each tick scans every top-level widget and takes the first visible one
                         // that casts to T, so a hidden widget of the same type is passed over.
                         for (QWidget* w : QApplication::topLevelWidgets())
                             if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
                             {
                                 // Stopping the timer and scheduling its deletion before act runs
                                 // keeps it from firing again while act starts a nested loop (a
                                 // button click, a second WhenShown), so act runs once per call.
                                 timer->stop();
                                 timer->deleteLater();
                                 act(found);
                                 return;
                             }
                     });
    timer->start(5);
}

// Matches on the "kelResult" property, the Windows result id the prompt service puts on each
// button; gives nullptr when no button carries that id, such as IDCANCEL on an MB_YESNO box.
QAbstractButton* ButtonFor(QMessageBox* box, int result)
{
    for (QAbstractButton* b : box->buttons())
        if (b->property("kelResult").toInt() == result)
            return b;
    return nullptr;
}

void Escape(QWidget* w)
{
    // Only a press is sent, synchronously and straight to the widget, so the key is handled before
    // the callers' next step reads the box's state.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Fixture that layers the Qt prompt service over the UiTest setup; each test starts with the
// service installed and leaves none behind.
class PromptServiceTest : public kel::testkit::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Installed after the base setup and removed before the base teardown, so the service
        // never outlives the UI layer it runs on.
        kel::qt::InstallPromptService();
    }
    void TearDown() override
    {
        kel::qt::RemovePromptService();
        UiTest::TearDown();
    }

    // Creates a plain top-level window of class "PromptOwner" at 50,50 and 300x200 to act as a
    // message box owner; passing 0 for visible leaves it hidden but still a top-level window of
    // the task.
    static HWND TopLevel(const char* title, DWORD visible = WS_VISIBLE)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "PromptOwner";
        RegisterClass(&wc); // once per test; a second registration fails harmlessly
        return CreateWindowEx(0, "PromptOwner", title, WS_OVERLAPPEDWINDOW | visible, 50, 50, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
    }
};

// A plain test rather than the fixture: it starts and stops the UI itself so it can see StartUi
// set the service and StopUi clear it.
TEST(QtStart, StartUiInstallsThePromptServiceAndStopUiTakesItAway)
{
    auto current = []
    {
        // SetPromptService returns the service it replaces; putting that one straight back reads
        // the current service without changing it.
        kel::IPromptService* service = kel::SetPromptService(nullptr);
        kel::SetPromptService(service);
        return service;
    };
    // The precondition is that nothing is installed yet, so a non-null value after StartUi can
    // only come from StartUi.
    ASSERT_EQ(current(), nullptr);
    ASSERT_TRUE(kel::qt::StartUi());
    kel::IPromptService* qtService = current();
    EXPECT_NE(qtService, nullptr);
    {
        kel::testkit::ScriptedPrompts prompts; // goes over the Qt service and puts it back
        prompts.Expect("Sure?").Reply(IDNO);
        EXPECT_EQ(MessageBox(nullptr, "Sure?", "Test", MB_YESNO), IDNO);
    }
    // Leaving the scripted scope must restore exactly the Qt service, not null and not the
    // scripted one.
    EXPECT_EQ(current(), qtService);
    kel::qt::StopUi();
    EXPECT_EQ(current(), nullptr);
}

// Each case maps a Windows filter (description and pattern fields split by '|' or NUL, ended by an
// empty field) to Qt name filters: "*.*" becomes "*", ';' lists become space lists, a trailing
// space in a description is dropped, a description lacking the pattern list gets it appended, a
// field with no pattern is dropped, and an empty filter gives none.
TEST(PromptFilters, WindowsFiltersBecomeQtNameFilters)
{
    // The NUL-separated case is built with an explicit length of 21 so the embedded NULs stay in
    // the string instead of ending it.
    struct Case
    {
        std::string windows;
        std::vector<std::string> qt;
    } cases[] = {
        {"Text files (*.txt)|*.txt|All files (*.*)|*.*||", {"Text files (*.txt)", "All files (*)"}},
        {std::string("Spectra\0*.ana;*.an2\0\0", 21), {"Spectra (*.ana *.an2)"}},
        {"Logs (*.log; *.txt)|*.log;*.txt||", {"Logs (*.log *.txt)"}},
        {"Ascii Files (*.txt) |*.txt|All Files (*.*)|*.*||", {"Ascii Files (*.txt)", "All Files (*)"}},
        {"Data (*.dat)|*.dat;*.DAT||", {"Data (*.dat) (*.dat *.DAT)"}}, // Qt reads the last list
        {"Temp \xB0"
         "C|*.tmp||",
         {"Temp \xC2\xB0"
          "C (*.tmp)"}},
        {"Text|*.txt|Dangling", {"Text (*.txt)"}},
        {"", {}},
    };
    // Streaming the Windows string into the failure message shows which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(kel::FileTypesShown(c.windows), c.qt) << c.windows;
}

// An extension is added only when the last path component has no dot: a leading dot on the
// extension is not doubled, an existing extension of any case is kept, a dot in a directory name
// does not count, an empty extension adds nothing, and a path ending in a slash is left alone.
TEST(PromptFilters, DefaultExtensionOnlyWhenTheNameHasNone)
{
    struct Case
    {
        const char* path;
        const char* ext;
        const char* result;
    } cases[] = {
        {"/tmp/scan", "ana", "/tmp/scan.ana"},
        {"/tmp/scan", ".ana", "/tmp/scan.ana"},
        {"/tmp/scan.v2", "ana", "/tmp/scan.v2"},
        {"/tmp/scan.ANA", "ana", "/tmp/scan.ANA"},
        {"/tmp/my.dir/scan", "ana", "/tmp/my.dir/scan.ana"},
        {"/tmp/scan", "", "/tmp/scan"},
        {"/tmp/dir/", "ana", "/tmp/dir/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kel::qt::WithDefaultExtension(c.path, c.ext), c.result) << c.path << " + " << c.ext;
}

TEST_F(PromptServiceTest, EveryButtonOfEverySetGivesItsResult)
{
    // MessageBoxButtons gives the result ids of a set in order; one box is opened per id, so
    // MB_ABORTRETRYIGNORE alone opens three.
    for (UINT set : {MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL, MB_RETRYCANCEL, MB_ABORTRETRYIGNORE})
        for (int id : kel::MessageBoxButtons(set))
        {
            // Armed before MessageBox, because MessageBox blocks in the box's loop and only that
            // loop fires the timer.
            WhenShown<QMessageBox>(
                [id](QMessageBox* box)
                {
                    QAbstractButton* b = ButtonFor(box, id);
                    ASSERT_TRUE(b) << id;
                    b->click();
                });
            EXPECT_EQ(MessageBox(nullptr, "Text", "Caption", set), id) << "set " << set;
        }
}

// Escape is tried first and then the close box; a set with Cancel must answer IDCANCEL, MB_OK
// alone answers IDOK, and sets with neither must not answer at all.
TEST_F(PromptServiceTest, EscapeAnswersCancelOnlyWhereThereIsOne)
{
    struct Case
    {
        UINT set;
        int onEscape; // 0: the box stays open
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNO, 0},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_RETRYCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, 0},
    };
    for (const Case& c : cases)
    {
        bool stayed = false;
        WhenShown<QMessageBox>(
            [&](QMessageBox* box)
            {
                Escape(box);
                box->close();
                // A box still visible after Escape and close means neither answered; its last
                // button (IDNO for MB_YESNO, IDIGNORE for MB_ABORTRETRYIGNORE) is then clicked so
                // MessageBox returns and the loop goes on.
                stayed = box->isVisible();
                if (stayed)
                    ButtonFor(box, kel::MessageBoxButtons(c.set).back())->click();
            });
        int result = MessageBox(nullptr, "Text", "Caption", c.set);
        // A zero in onEscape marks the sets whose result is not checked, only that the box stayed
        // open.
        if (c.onEscape)
        {
            EXPECT_FALSE(stayed) << "set " << c.set;
            EXPECT_EQ(result, c.onEscape) << "set " << c.set;
        }
        else
            EXPECT_TRUE(stayed) << "set " << c.set << ": neither Escape nor the close box may answer";
    }
}

// Checks the icon mapping and the default button: MB_DEFBUTTON2 on Yes/No/Cancel picks IDNO, and
// MB_DEFBUTTON3 on a two-button set falls back to the first button, IDOK.
TEST_F(PromptServiceTest, TextIconAndDefaultButton)
{
    struct Case
    {
        UINT flags;
        QMessageBox::Icon icon;
        int defaultResult;
    } cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::Question, IDNO},
        {MB_OKCANCEL | MB_ICONSTOP | MB_DEFBUTTON3, QMessageBox::Critical, IDOK}, // past the set: the first
        {MB_ABORTRETRYIGNORE | MB_ICONWARNING | MB_DEFBUTTON3, QMessageBox::Warning, IDIGNORE},
        {MB_OK | MB_ICONINFORMATION, QMessageBox::Information, IDOK},
    };
    for (const Case& c : cases)
    {
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int defaultResult = 0;
        WhenShown<QMessageBox>(
            [&](QMessageBox* box)
            {
                text = box->text();
                title = box->windowTitle();
                icon = box->icon();
                defaultResult =
                    box->defaultButton() ? box->defaultButton()->property("kelResult").toInt() : 0;
                box->defaultButton()->click();
            });
        // Text and caption go in as single-byte strings holding non-ASCII bytes; the expectations
        // below require them to reach Qt as the matching Unicode characters.
        EXPECT_EQ(MessageBox(nullptr,
                             "Pressure 1\xB7"
                             "10\xB3 mbar",
                             "Caf\xE9", c.flags),
                  c.defaultResult);
        EXPECT_EQ(text, QString::fromUtf8("Pressure 1\u00B710\u00B3 mbar"));
        EXPECT_EQ(title, QString::fromUtf8("Caf\u00E9"));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(defaultResult, c.defaultResult);
    }
}

// An owned box must disable only its owner and be window-modal; MB_TASKMODAL must disable every
// top-level window of the task, hidden ones too, and be application-modal.
TEST_F(PromptServiceTest, ModalToTheOwnerOrTheWholeTask)
{
    HWND owner = TopLevel("Owner");
    HWND other = TopLevel("Other", 0); // hidden: task-modal boxes disable it all the same
    ASSERT_TRUE(owner && other);
    struct Seen
    {
        bool ownerEnabled = true, otherEnabled = true;
        Qt::WindowModality modality = Qt::NonModal;
    } seen;
    // Arms one capture per MessageBox call: the enabled states are read while the box is up, then
    // its first button closes it.
    auto watch = [&]
    {
        WhenShown<QMessageBox>(
            [&](QMessageBox* box)
            {
                seen.ownerEnabled = IsWindowEnabled(owner);
                seen.otherEnabled = IsWindowEnabled(other);
                seen.modality = box->windowModality();
                box->buttons().front()->click();
            });
    };
    watch();
    MessageBox(owner, "Owned", "Caption", MB_OK);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_TRUE(seen.otherEnabled);
    EXPECT_EQ(seen.modality, Qt::WindowModal);

    watch();
    MessageBox(owner, "Task", "Caption", MB_OK | MB_TASKMODAL);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_FALSE(seen.otherEnabled);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);

    // Once both boxes are closed, every window they disabled must be enabled again.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindowEnabled(other));
}

// Thread entry: asks a Yes/No question from a thread other than the UI thread and stores the
// answer through the atomic passed as the parameter.
DWORD WINAPI AskFromWorker(LPVOID result)
{
    *static_cast<std::atomic<int>*>(result) = MessageBox(nullptr, "From a worker", "Worker", MB_YESNO);
    return 0;
}

TEST_F(PromptServiceTest, WorkersMessageBoxShowsWhileTheUserInterfaceThreadWaits)
{
    // The timer belongs to the UI thread, so it fires only if the UI thread's wait below keeps
    // running Qt events; otherwise the worker's box is never answered and the 10 s wait fails.
    WhenShown<QMessageBox>([](QMessageBox* box) { ButtonFor(box, IDNO)->click(); });
    std::atomic<int> result{0};
    HANDLE thread = CreateThread(nullptr, 0, AskFromWorker, &result, 0, nullptr);
    ASSERT_TRUE(thread);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(result.load(), IDNO);
}

// A Dialog request is not shown by the Qt service: the reply tells the caller to run the template
// itself and not to drive it.
TEST_F(PromptServiceTest, DialogTemplatesAreRunByTheDialogManager)
{
    PromptRequest r;
    r.kind = PromptKind::Dialog;
    r.templateId = 100;
    kel::PromptReply reply = kel::Prompt(r);
    EXPECT_TRUE(reply.run);
    EXPECT_FALSE(reply.drive);
}

class FileDialogTest : public PromptServiceTest
{
protected:
    // Returns a fresh save request each call, rooted in the temporary directory, with default
    // extension "ana", a two-entry filter and the overwrite question turned on.
    PromptRequest Save() const
    {
        PromptRequest r;
        r.kind = PromptKind::FileSave;
        r.initialDir = m_dir.path().string();
        r.defaultExt = "ana";
        r.filter = "Spectra (*.ana)|*.ana|All files (*.*)|*.*||";
        r.flags = kel::kPromptOverwritePrompt;
        return r;
    }
    kel::testkit::TempDir m_dir{"kel-prompt-"};
};

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionOnlyToABareName)
{
    // "scan" has no extension and gains ".ana"; "scan.v2" already has one and is kept as typed.
    for (auto [typed, chosen] : {std::pair{"scan", "scan.ana"}, std::pair{"scan.v2", "scan.v2"}})
    {
        QStringList filters;
        WhenShown<QFileDialog>(
            [&, typed = typed](QFileDialog* d)
            {
                filters = d->nameFilters();
                d->selectFile(QString::fromLatin1(typed));
                static_cast<QDialog*>(d)->accept();
            });
        kel::PromptReply reply = kel::Prompt(Save());
        EXPECT_EQ(reply.result, IDOK);
        ASSERT_EQ(reply.paths.size(), 1u);
        EXPECT_EQ(reply.paths[0], (m_dir / chosen).string());
        // The filter reaches the dialog converted, with "*.*" shown as "*".
        EXPECT_EQ(filters, (QStringList{"Spectra (*.ana)", "All files (*)"}));
    }
}

// With "old.ana" on disk, typing "old" must gain the extension before the overwrite check, so the
// question names "old.ana" and answering Yes returns that path.
TEST_F(FileDialogTest, OverwriteQuestionNamesTheFileThatWouldBeReplaced)
{
    std::ofstream(m_dir / "old.ana") << "x";
    QString question;
    WhenShown<QFileDialog>(
        [&](QFileDialog* d)
        {
            // Armed inside the file dialog's callback before accept, because accept raises the
            // question in a nested loop, and that loop fires this second timer.
            WhenShown<QMessageBox>(
                [&](QMessageBox* box)
                {
                    question = box->text();
                    box->button(QMessageBox::Yes)->click();
                });
            d->selectFile(QStringLiteral("old"));
            static_cast<QDialog*>(d)->accept();
        });
    kel::PromptReply reply = kel::Prompt(Save());
    EXPECT_EQ(reply.result, IDOK);
    ASSERT_EQ(reply.paths.size(), 1u);
    EXPECT_EQ(reply.paths[0], (m_dir / "old.ana").string());
    EXPECT_TRUE(question.contains(QStringLiteral("old.ana"))) << question.toStdString();
}

TEST_F(FileDialogTest, CancelGivesNoPath)
{
    // Rejecting must give IDCANCEL and no paths at all, not an empty path.
    WhenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    kel::PromptReply reply = kel::Prompt(Save());
    EXPECT_EQ(reply.result, IDCANCEL);
    EXPECT_TRUE(reply.paths.empty());
}

TEST_F(FileDialogTest, FolderPicker)
{
    std::filesystem::create_directory(m_dir / "data");
    WhenShown<QFileDialog>(
        [&](QFileDialog* d)
        {
            // The full path of the subdirectory is selected, and the reply must hold that same
            // path alone.
            d->selectFile(QString::fromStdString((m_dir / "data").string()));
            static_cast<QDialog*>(d)->accept();
        });
    PromptRequest r;
    r.kind = PromptKind::Folder;
    r.initialDir = m_dir.path().string();
    kel::PromptReply reply = kel::Prompt(r);
    EXPECT_EQ(reply.result, IDOK);
    ASSERT_EQ(reply.paths.size(), 1u);
    EXPECT_EQ(reply.paths[0], (m_dir / "data").string());
}

// The colour dialog opens on the request's COLORREF and returns the picked colour as a COLORREF;
// the font dialog's point size comes back as a negative pixel height.
TEST_F(PromptServiceTest, ColourAndFontDialogs)
{
    QColor initial;
    WhenShown<QColorDialog>(
        [&](QColorDialog* d)
        {
            initial = d->currentColor();
            d->setCurrentColor(QColor(10, 20, 30));
            d->accept();
        });
    PromptRequest r;
    r.kind = PromptKind::Color;
    r.color = RGB(200, 100, 50);
    kel::PromptReply reply = kel::Prompt(r);
    EXPECT_EQ(reply.result, IDOK);
    EXPECT_EQ(reply.color, RGB(10, 20, 30));
    EXPECT_EQ(initial, QColor(200, 100, 50));

    WhenShown<QFontDialog>(
        [](QFontDialog* d)
        {
            QFont f(QStringLiteral("Liberation Sans"));
            f.setPointSize(12);
            f.setWeight(QFont::Bold);
            f.setItalic(true);
            f.setUnderline(true);
            d->setCurrentFont(f);
            d->accept();
        });
    PromptRequest fr;
    fr.kind = PromptKind::Font;
    fr.font.face = "Arial";
    fr.font.height = -13;
    reply = kel::Prompt(fr);
    EXPECT_EQ(reply.result, IDOK);
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // At 96 logical dpi, 12 * 96 / 72 = 16, so the expected height is -16; QFont::Bold must come
    // back as weight 700.
    EXPECT_EQ(reply.font.height, -std::lround(12 * dpi / 72));
    EXPECT_EQ(reply.font.weight, 700);
    EXPECT_TRUE(reply.font.italic);
    EXPECT_TRUE(reply.font.underline);
    EXPECT_FALSE(reply.font.face.empty());
}

// With the effects flag the font dialog gains a colour combo named "kelFontColor" that opens on
// the request's colour (a colour not in the list shows as "Custom") and hides the strikeout box.
TEST_F(PromptServiceTest, FontDialogEffectsOfferTheTextColourAndNoStrikeout)
{
    struct Case
    {
        COLORREF start;
        const char* pick; // colour item chosen, nullptr: left as it opened
        COLORREF want;
        const char* shownFirst;
    } cases[] = {
        {RGB(0, 0, 128), "Red", RGB(255, 0, 0), "Navy"},
        {RGB(0, 0, 128), nullptr, RGB(0, 0, 128), "Navy"},
        {RGB(1, 2, 3), nullptr, RGB(1, 2, 3), "Custom"}, // not a basic colour: kept as it is
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shownFirst);
        QString shown;
        bool strikeoutShown = true;
        WhenShown<QFontDialog>(
            [&](QFontDialog* d)
            {
                // Reset before the scan; any visible checkbox whose text, with '&' removed,
                // contains "Strikeout" sets it again.
                strikeoutShown = false;
                for (QCheckBox* box : d->findChildren<QCheckBox*>())
                    if (box->text().remove('&').contains("Strikeout") && box->isVisible())
                        strikeoutShown = true;
                auto* colors = d->findChild<QComboBox*>("kelFontColor");
                ASSERT_TRUE(colors);
                shown = colors->currentText();
                if (c.pick)
                    colors->setCurrentIndex(colors->findText(c.pick));
                d->accept();
            });
        PromptRequest r;
        r.kind = PromptKind::Font;
        r.flags = 0x101; // screen fonts, effects
        r.color = c.start;
        r.font.face = "Arial";
        const kel::PromptReply reply = kel::Prompt(r);
        EXPECT_EQ(reply.result, IDOK);
        EXPECT_EQ(reply.color, c.want);
        EXPECT_EQ(shown.toStdString(), c.shownFirst);
        EXPECT_FALSE(strikeoutShown);
    }

    // Without effects there is no colour to choose.
    bool hasColours = true;
    WhenShown<QFontDialog>(
        [&](QFontDialog* d)
        {
            hasColours = d->findChild<QComboBox*>("kelFontColor") != nullptr;
            d->accept();
        });
    PromptRequest plain;
    plain.kind = PromptKind::Font;
    // Flag 0x1 alone, without effects, so no combo is built and the request's colour must pass
    // through untouched.
    plain.flags = 0x1;
    plain.color = RGB(9, 9, 9);
    EXPECT_EQ(kel::Prompt(plain).color, RGB(9, 9, 9));
    EXPECT_FALSE(hasColours);
}

// A small dialog of real controls.
const kel::rc::Control kRangeControls[] = {
    {"STATIC", {"&Low:", 0}, -1, WS_CHILD | WS_VISIBLE, 0, 7, 9, 30, 8, 0},
    {"EDIT",
     {"", 0},
     1001,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
     0,
     40,
     7,
     50,
     12,
     0},
    {"BUTTON",
     {"&Log scale", 0},
     1002,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
     0,
     7,
     26,
     80,
     10,
     0},
    {"BUTTON", {"OK", 0}, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 7, 50, 14, 0},
    {"BUTTON",
     {"Cancel", 0},
     IDCANCEL,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
     0,
     100,
     24,
     50,
     14,
     0},
};

// Builds an in-memory template with id 120 (the id the scripted responder matches), 160x45 dialog
// units, an 8-point font, and the five controls above.
kel::rc::Dialog RangeTemplate()
{
    kel::rc::Dialog t{};
    t.name = {nullptr, 120};
    t.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 160;
    t.cy = 45;
    t.caption = "Range";
    t.hasFont = true;
    t.font = {8, "MS Shell Dlg", 400, 0, 1};
    t.menu = {"", 0};
    t.className = {"", 0};
    t.controls = kRangeControls;
    // The count is taken from the array, so adding a control needs no second edit.
    t.controlCount = std::size(kRangeControls);
    return t;
}

// Written by RangeProc when the dialog ends; the defaults of -1 and false show whether it was
// written.
struct RangeResult
{
    int low = -1;
    bool log = false;
};

// WM_INITDIALOG stores lParam (a RangeResult pointer) in DWLP_USER; OK and Cancel both read the
// edit as a signed number and the checkbox into it, then end the dialog with the button's id;
// FALSE for everything else leaves the default handling in place.
INT_PTR CALLBACK RangeProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
    {
        SetWindowLongPtr(hDlg, DWLP_USER, lParam);
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
    {
        auto* result = reinterpret_cast<RangeResult*>(GetWindowLongPtr(hDlg, DWLP_USER));
        BOOL ok = FALSE;
        // Signed reading makes "-40" read as -40; GetDlgItemInt gives 0 when the text is not a
        // number.
        result->low = static_cast<int>(GetDlgItemInt(hDlg, 1001, &ok, TRUE));
        result->log = IsDlgButtonChecked(hDlg, 1002) == BST_CHECKED;
        EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

TEST_F(PromptServiceTest, DialogUnitsComeFromTheDialogFont)
{
    kel::rc::Dialog t = RangeTemplate();
    // Modeless and with a null RangeResult; the test never sends OK or Cancel, so that pointer is
    // never read.
    HWND hDlg = CreateDialogIndirectParam(nullptr, &t, nullptr, RangeProc, 0);
    ASSERT_TRUE(hDlg);
    // Four horizontal and eight vertical dialog units are one average character width and height,
    // so after mapping, right and bottom are that character's size in pixels.
    RECT r{0, 0, 4, 8};
    MapDialogRect(hDlg, &r);
    // An 8-point sans serif at the screen's dpi: about the classic 6x13.
    EXPECT_GE(r.right, 5);
    EXPECT_LE(r.right, 8);
    EXPECT_GE(r.bottom, 12);
    EXPECT_LE(r.bottom, 16);
    // DS_SETFONT with the template's font means the dialog must report a font.
    EXPECT_NE(SendMessage(hDlg, WM_GETFONT, 0, 0), 0);
    DestroyWindow(hDlg);
}

TEST_F(PromptServiceTest, ResponderDrivesADialogOfRealControls)
{
    kel::testkit::ScriptedPrompts prompts; // answers in place of the Qt service
    // The responder matches template 120 and, in place of a user, sets the focused edit's text,
    // ticks the box and presses Enter, which fires the default push button, IDOK.
    prompts.Expect(120).Drive(
        [](kel::testkit::DialogDriver& d)
        {
            EXPECT_EQ(d.FocusedId(), 1001);
            d.SetText(1001, "-40");
            d.Check(1002);
            d.Press(VK_RETURN);
        });
    kel::rc::Dialog t = RangeTemplate();
    RangeResult result;
    // DialogBoxIndirectParam returns the value given to EndDialog, here IDOK, and lParam carries
    // the result struct to RangeProc.
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, RangeProc, reinterpret_cast<LPARAM>(&result)),
              IDOK);
    EXPECT_EQ(result.low, -40);
    EXPECT_TRUE(result.log);
}

} // namespace
