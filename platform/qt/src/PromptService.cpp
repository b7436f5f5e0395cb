// The prompt service of the Qt backend: message boxes and the common dialogs with Qt's own
// (non-native, so they work offscreen) dialogs, and the dialog font measure.
#include "PromptService.h"
#include "GdiPrint.h"

#include "QtGdi.h"

#include "win32/codepage.h"
#include "win32/kernel.h"
#include "win32/uidriver.h"
#include "win32/userdialog.h"
#include "win32qt/Prompt.h"

#include <QtCore/QTimer>
#include <QtGui/QFontMetrics>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace kel::qt
{

namespace
{

constexpr size_t kMaxPath = 260;

// Turns the core's cp1252 bytes into a QString by way of UTF-8.
QString Text(const std::string& cp1252)
{
    return QString::fromStdString(kel::Cp1252ToUtf8(cp1252));
}

// Qt's text as cp1252; false when it holds a character cp1252 has not.
bool ToCp1252(const QString& text, std::string* out)
{
    // The output is cleared first, so on a false return it holds only the characters converted
    // before the first one cp1252 lacks.
    out->clear();
    for (char32_t c : text.toUcs4())
    {
        int b = kel::CodePointToCp1252(c);
        if (b < 0)
            return false;
        out->push_back(static_cast<char>(b));
    }
    return true;
}

// Falls back to 96 when there is no primary screen, so callers that divide by or multiply with it
// always get a usable value.
double ScreenDpi()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// The top-level widget of the owner window; nullptr for none.
QWidget* OwnerWidget(HWND owner)
{
    // A null or already destroyed owner gives no parent, and the dialog is then made without one;
    // otherwise the root ancestor's surface is used, or the owner's own when GetAncestor returns
    // none.
    if (!owner || !IsWindow(owner))
        return nullptr;
    HWND top = GetAncestor(owner, GA_ROOT);
    auto* widget = static_cast<QWidget*>(kel::ui::GetSurface(top ? top : owner));
    return widget ? widget->window() : nullptr;
}

// The windows a prompt makes unusable while it is up: the owner's top-level (application modal),
// or every top-level window of the thread (task modal, or no owner). Enabled again afterwards.
class ModalScope
{
public:
    // The scope only records at construction; nothing is disabled until Engage, and only windows
    // it disabled itself are enabled again.
    ModalScope(HWND owner, bool taskModal) : m_owner(owner), m_taskModal(taskModal) {}
    // Disables the windows (Exec does it each time the dialog is shown).
    void Engage()
    {
        // Task-modal prompts and prompts without an owner disable every enabled window the thread
        // enumerates; an owned prompt disables only its owner's root window.
        if (m_taskModal || !m_owner)
        {
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND hwnd, LPARAM self) -> BOOL
                {
                    // The LPARAM carries this scope through the callback, and returning TRUE keeps
                    // the enumeration going over all windows.
                    reinterpret_cast<ModalScope*>(self)->Disable(hwnd);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
        }
        else if (HWND top = GetAncestor(m_owner, GA_ROOT))
            Disable(top);
    }
    // Releasing in the destructor re-enables the windows on every way out of a prompt function,
    // even if Hide never arrived.
    ~ModalScope() { Release(); }
    // Enables the windows again (before the prompt's window goes, so activation can return to them).
    void Release()
    {
        // Windows destroyed while the prompt was up are skipped rather than passed to
        // EnableWindow.
        for (HWND hwnd : m_disabled)
            if (IsWindow(hwnd))
                EnableWindow(hwnd, TRUE);
        // Clearing the list makes a second Release (hide filter, then destructor) do nothing, and
        // lets the next Engage start a fresh list.
        m_disabled.clear();
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    void Disable(HWND hwnd)
    {
        // Windows that were already disabled are neither touched nor recorded, so Release never
        // enables a window something else had disabled.
        if (IsWindowEnabled(hwnd))
        {
            EnableWindow(hwnd, FALSE);
            m_disabled.push_back(hwnd);
        }
    }
    HWND m_owner;
    bool m_taskModal;
    std::vector<HWND> m_disabled;
};

// Releases a modal scope when its dialog hides, before the window system moves activation.
class ReleaseOnHide : public QObject
{
public:
    explicit ReleaseOnHide(ModalScope& scope) : m_scope(scope) {}
    // Hide releases the scope; the event is still passed on to the base filter, so the dialog
    // handles it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            m_scope.Release();
        return QObject::eventFilter(watched, event);
    }

private:
    ModalScope& m_scope;
};

// Runs a Qt dialog modal to the windows of `scope`; our queue keeps running meanwhile
// (cross-thread sends, timers, worker prompts).
int Exec(QDialog& dialog, ModalScope& scope)
{
    // While the dialog's own loop runs, this timer serves the program's message queue every 50 ms;
    // it is only started once a user-interface thread is known.
    QTimer serve;
    if (kel::ui::UiThreadId() != 0)
    {
        QObject::connect(&serve, &QTimer::timeout, [] { kel::ui::ServeMessagesWhileModal(); });
        serve.start(50);
    }
    // Engaging on each call matters for the file prompt, whose dialog is shown again after a
    // rejected path, when the hide filter has already released the windows.
    scope.Engage();
    ReleaseOnHide release(scope);
    dialog.installEventFilter(&release);
    // Made after the owner was disabled, the dialog inherited that; as a window it may be enabled.
    dialog.setEnabled(true);
    int result = dialog.exec();
    // The filter object lives on this stack frame while the dialog outlives the call, so it must
    // be removed before returning.
    dialog.removeEventFilter(&release);
    return result;
}

// The '&' marks the mnemonic letter; an id with no label here shows "?".
const char* ButtonLabel(int id)
{
    switch (id)
    {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDYES:
        return "&Yes";
    case IDNO:
        return "&No";
    case IDRETRY:
        return "&Retry";
    case IDABORT:
        return "&Abort";
    case IDIGNORE:
        return "&Ignore";
    case IDTRYAGAIN:
        return "&Try Again";
    case IDCONTINUE:
        return "&Continue";
    default:
        return "?";
    }
}

PromptReply MessageBoxPrompt(const PromptRequest& r)
{
    QMessageBox box(OwnerWidget(r.owner));
    box.setWindowTitle(Text(r.caption));
    box.setText(Text(r.text));
    box.setTextFormat(Qt::PlainText);
    // Only the four icon styles listed get a Qt icon; any other value shows the box without one.
    switch (r.flags & MB_ICONMASK)
    {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }

    // Only OK and Cancel get roles Qt reads as "escape": Escape and the close box must not answer
    // No or Abort, which Windows never does.
    const std::vector<int> ids = MessageBoxButtons(r.flags);
    std::vector<QPushButton*> buttons;
    QPushButton* cancel = nullptr;
    for (int id : ids)
    {
        // AcceptRole and RejectRole are the roles Qt may pick for Escape, so Yes, No, Retry and
        // the rest are all plain ActionRole buttons.
        auto role = id == IDOK       ? QMessageBox::AcceptRole
                    : id == IDCANCEL ? QMessageBox::RejectRole
                                     : QMessageBox::ActionRole;
        QPushButton* b = box.addButton(QString::fromLatin1(ButtonLabel(id)), role);
        // The Windows id is stored on the button so the clicked button can be mapped back to the
        // reply.
        b->setProperty("kelResult", id);
        buttons.push_back(b);
        if (id == IDCANCEL)
            cancel = b;
    }
    // The default-button bits are shifted down to an index: MB_DEFBUTTON2 (0x100) gives 1, the
    // second button; an index past the last button falls back to the first.
    size_t defIndex = (r.flags & MB_DEFMASK) >> 8;
    box.setDefaultButton(buttons[defIndex < buttons.size() ? defIndex : 0]);
    if (cancel)
        box.setEscapeButton(cancel);
    else if (buttons.size() == 1)
        box.setEscapeButton(buttons.front()); // a lone OK answers Escape and the close box
    else
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    // System-modal and topmost boxes are only raised above other windows here; the disabling below
    // still follows the owner and task-modal rules.
    if ((r.flags & MB_MODEMASK) == MB_SYSTEMMODAL || (r.flags & MB_TOPMOST))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    bool taskModal = (r.flags & MB_MODEMASK) == MB_TASKMODAL;
    // An owned box that is not task modal blocks only its owner's window; otherwise it blocks the
    // whole application.
    box.setWindowModality(r.owner && !taskModal ? Qt::WindowModal : Qt::ApplicationModal);

    ModalScope modal(r.owner, taskModal);
    Exec(box, modal);
    PromptReply reply;
    // With no button clicked the reply is Cancel if there is one, the lone button's id for a
    // single button, or otherwise DefaultMessageBoxResult.
    if (QAbstractButton* clicked = box.clickedButton())
        reply.result = clicked->property("kelResult").toInt();
    else
        reply.result = cancel ? IDCANCEL : ids.size() == 1 ? ids.front() : DefaultMessageBoxResult(r.flags);
    return reply;
}

// Checks chosen paths: cp1252 and shorter than the Windows path limit. Says why not to the user.
bool AcceptPaths(QWidget* parent, const QStringList& chosen, std::vector<std::string>* paths,
                 const std::string& defaultExt)
{
    // Stops at the first unusable path, warns over the dialog and returns false so the caller
    // shows the dialog again; an empty selection also returns false.
    paths->clear();
    for (const QString& path : chosen)
    {
        std::string p;
        QString why;
        if (!ToCp1252(path, &p))
            why =
                QStringLiteral("The name holds characters this program cannot store. Please choose another.");
        else
        {
            // The extension is added before the length check so the limit counts it: a
            // 257-character name plus ".txt" makes 261, which is rejected.
            p = WithDefaultExtension(p, defaultExt);
            if (p.size() >= kMaxPath)
                why = QStringLiteral(
                          "The path is too long (at most %1 characters). Please choose a shorter one.")
                          .arg(kMaxPath - 1);
        }
        if (!why.isEmpty())
        {
            QMessageBox::warning(parent, QStringLiteral("File name"), path + QStringLiteral("\n\n") + why);
            return false;
        }
        paths->push_back(p);
    }
    return !paths->empty();
}

PromptReply FilePrompt(const PromptRequest& r)
{
    const bool save = r.kind == PromptKind::FileSave;
    const bool folder = r.kind == PromptKind::Folder;
    QWidget* parent = OwnerWidget(r.owner);
    // Without a caption text the title follows the kind: "Save As", "Select Folder" or "Open".
    QString title = Text(r.text.empty() ? (save ? "Save As" : folder ? "Select Folder" : "Open") : r.text);
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (folder)
    {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // For a folder the file name, when given, is preferred over the initial directory as the
        // starting place.
        std::string start = r.fileName.empty() ? r.initialDir : r.fileName;
        if (!start.empty())
            dialog.setDirectory(Text(start));
    }
    else
    {
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (save)
            dialog.setFileMode(QFileDialog::AnyFile);
        else if (r.flags & kPromptAllowMultiSelect)
            dialog.setFileMode(QFileDialog::ExistingFiles);
        else
            dialog.setFileMode((r.flags & kPromptFileMustExist) ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
        // Qt's overwrite question is switched off unless the request asks for it.
        if (!(r.flags & kPromptOverwritePrompt))
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // Qt adds the extension before its overwrite question, so the question names the real file.
        if (!r.defaultExt.empty())
            dialog.setDefaultSuffix(Text(r.defaultExt));
        QStringList filters;
        for (const std::string& f : FileTypesShown(r.filter))
            filters << QString::fromStdString(f);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (!r.initialDir.empty())
            dialog.setDirectory(Text(r.initialDir));
        if (!r.fileName.empty())
            dialog.selectFile(Text(r.fileName));
    }

    ModalScope modal(r.owner, false);
    PromptReply reply;
    reply.result = IDCANCEL;
    // The dialog is shown again until its selection passes AcceptPaths or the user cancels;
    // folders pass an empty extension, so none is appended to them.
    while (Exec(dialog, modal) == QDialog::Accepted)
    {
        if (AcceptPaths(&dialog, dialog.selectedFiles(), &reply.paths, folder ? std::string() : r.defaultExt))
        {
            reply.result = IDOK;
            break;
        }
    }
    return reply;
}

PromptReply ColorPrompt(const PromptRequest& r)
{
    // Only the red, green and blue channels of the COLORREF are used.
    QColorDialog dialog(QColor(GetRValue(r.color), GetGValue(r.color), GetBValue(r.color)),
                        OwnerWidget(r.owner));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (!r.caption.empty())
        dialog.setWindowTitle(Text(r.caption));
    ModalScope modal(r.owner, false);
    PromptReply reply;
    reply.result = IDCANCEL;
    if (Exec(dialog, modal) == QDialog::Accepted)
    {
        QColor c = dialog.selectedColor();
        reply.result = IDOK;
        reply.color = RGB(c.red(), c.green(), c.blue());
    }
    return reply;
}

// The font dialog's effects as the program uses them: the strikeout box goes (a font here carries
// no strikeout), and with the effects flag (CF_EFFECTS) a colour list (the sixteen basic colours, plus the
// starting colour when it is none of them) is added beside the underline box.
constexpr UINT kFontEffects = 0x00000100;

// Check boxes are matched by their visible text with mnemonic '&' removed; the strikeout box is
// hidden even when the effects flag is clear.
QComboBox* AddFontEffects(QFontDialog& dialog, const PromptRequest& r)
{
    QCheckBox* underline = nullptr;
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
    {
        const QString text = box->text().remove(QLatin1Char('&'));
        if (text.contains(QStringLiteral("Strikeout"), Qt::CaseInsensitive))
            box->hide();
        else if (text.contains(QStringLiteral("Underline"), Qt::CaseInsensitive))
            underline = box;
    }
    // Without the effects flag, or without an underline box inside a layout, no colour list is
    // added and the caller keeps the request's colour.
    if (!(r.flags & kFontEffects) || underline == nullptr || underline->parentWidget() == nullptr ||
        underline->parentWidget()->layout() == nullptr)
        return nullptr;
    static const COLORREF kBasic[] = {
        RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
        RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
        RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    static const char* const kNames[] = {"Black", "Maroon",  "Green",  "Olive", "Navy", "Purple",
                                         "Teal",  "Gray",    "Silver", "Red",   "Lime", "Yellow",
                                         "Blue",  "Fuchsia", "Aqua",   "White"};
    auto* combo = new QComboBox(underline->parentWidget());
    combo->setObjectName(QStringLiteral("kelFontColor"));
    auto add = [combo](COLORREF c, const QString& name)
    {
        QPixmap swatch(16, 12);
        swatch.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        combo->addItem(QIcon(swatch), name, QVariant::fromValue(static_cast<uint>(c)));
    };
    for (size_t i = 0; i < std::size(kBasic); ++i)
        add(kBasic[i], QString::fromLatin1(kNames[i]));
    // An unmatched colour makes the index 16; appending "Custom" creates item 16, so the same
    // index then selects it.
    int current =
        static_cast<int>(std::find(std::begin(kBasic), std::end(kBasic), r.color) - std::begin(kBasic));
    if (current == static_cast<int>(std::size(kBasic)))
        add(r.color, QStringLiteral("Custom"));
    combo->setCurrentIndex(current);
    auto* label = new QLabel(QStringLiteral("&Color:"), underline->parentWidget());
    label->setBuddy(combo);
    underline->parentWidget()->layout()->addWidget(label);
    underline->parentWidget()->layout()->addWidget(combo);
    return combo;
}

PromptReply FontPrompt(const PromptRequest& r)
{
    const double dpi = ScreenDpi();
    QFont initial(Text(r.font.face.empty() ? std::string("Arial") : r.font.face));
    // A negative height is a character height in pixels and becomes points, so -16 at 96 dpi gives
    // 12 pt; a positive height is taken as a pixel size, and zero keeps the font's default size.
    if (r.font.height < 0)
        initial.setPointSizeF(-r.font.height * 72.0 / dpi);
    else if (r.font.height > 0)
        initial.setPixelSize(static_cast<int>(r.font.height));
    // Weight 0 means normal (400); other values are clamped to 1..1000 before the cast.
    initial.setWeight(
        static_cast<QFont::Weight>(std::clamp<int>(r.font.weight ? r.font.weight : 400, 1, 1000)));
    initial.setItalic(r.font.italic);
    initial.setUnderline(r.font.underline);
    QFontDialog dialog(initial, OwnerWidget(r.owner));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (!r.caption.empty())
        dialog.setWindowTitle(Text(r.caption));
    QComboBox* colors = AddFontEffects(dialog, r);
    ModalScope modal(r.owner, false);
    PromptReply reply;
    reply.result = IDCANCEL;
    if (Exec(dialog, modal) == QDialog::Accepted)
    {
        QFont f = dialog.selectedFont();
        reply.result = IDOK;
        reply.color = r.color;
        // The request's colour stays in the reply unless a colour list was added and has a current
        // item.
        if (colors != nullptr && colors->currentIndex() >= 0)
            reply.color = static_cast<COLORREF>(colors->currentData().toUInt());
        ToCp1252(f.family(), &reply.font.face);
        // A font sized in pixels is turned into points first; 12 pt at 96 dpi comes back as height
        // -16 and pointSize10 of 120.
        double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / dpi;
        reply.font.height = -static_cast<LONG>(std::lround(points * dpi / 72.0));
        reply.font.pointSize10 = static_cast<int>(std::lround(points * 10.0));
        reply.font.weight = f.weight();
        reply.font.italic = f.italic();
        reply.font.underline = f.underline();
    }
    return reply;
}

class QtPromptService : public IPromptService
{
public:
    PromptReply Prompt(const PromptRequest& request) override
    {
        // Dialog-kind requests are answered at once with run set, without going to the
        // user-interface thread.
        if (request.kind == PromptKind::Dialog)
        {
            PromptReply reply;
            reply.run = true; // the dialog manager shows it
            return reply;
        }
        // Qt's dialogs live on the user-interface thread; a worker waits for the answer.
        PromptReply reply;
        // The lambda writes into this frame's reply, which is returned once RunOnUiThread has come
        // back.
        kel::ui::RunOnUiThread(
            [&]() -> LRESULT
            {
                reply = ShowPrompt(request);
                return 0;
            });
        return reply;
    }
};

// Dialog base units from the font as the drawing side maps it: the average width of A-Z a-z
// (rounded as Windows does) and the font's height.
bool MeasureDialogFont(const kel::rc::DialogFont& font, kel::ui::DialogFontMetrics* metrics)
{
    LOGFONT lf{};
    // The point size becomes a negative pixel height: 8 pt at 96 dpi is 10.67, rounded to -11.
    lf.lfHeight = -static_cast<LONG>(std::lround(font.pointSize * ScreenDpi() / 72.0));
    lf.lfWeight = font.weight ? font.weight : FW_NORMAL;
    lf.lfItalic = font.italic;
    lf.lfCharSet = font.charset;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", font.face ? font.face : "");
    QFontMetrics fm(FontFromLog(lf));
    // Fifty-two letters are measured; (width / 26 + 1) / 2 is their average rounded half up, so a
    // width of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7, matching 6.5 rounded.
    int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    metrics->baseX = (width / 26 + 1) / 2;
    metrics->baseY = fm.height();
    // The font handle comes from the same LOGFONT, so the drawing side and the units agree; it is
    // handed over in metrics.
    metrics->font = CreateFontIndirect(&lf);
    // Reports failure when either base unit is zero, for example a font that measures no width.
    return metrics->baseX > 0 && metrics->baseY > 0;
}

// The mutex guards the installed flag and the saved previous service, so install and remove can be
// called from different threads.
std::mutex g_installMutex;
bool g_installed = false;
IPromptService* g_previous = nullptr;

} // namespace

std::string WithDefaultExtension(const std::string& path, const std::string& ext)
{
    // Only '/' separates folders here; a name that already holds a dot anywhere is kept unchanged,
    // so "/d/archive.tar" stays as it is.
    if (ext.empty() || path.empty() || path.back() == '/')
        return path;
    size_t slash = path.rfind('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.find('.') != std::string::npos)
        return path;
    // A leading dot in the extension is dropped before joining: "/d/report" with ".txt" becomes
    // "/d/report.txt".
    return path + "." + (ext.front() == '.' ? ext.substr(1) : ext);
}

PromptReply ShowPrompt(const PromptRequest& request)
{
    // Every kind listed returns from the switch; a value outside them falls through to the log
    // line and a Cancel reply.
    switch (request.kind)
    {
    case PromptKind::MessageBox:
        return MessageBoxPrompt(request);
    case PromptKind::FileOpen:
    case PromptKind::FileSave:
    case PromptKind::Folder:
        return FilePrompt(request);
    case PromptKind::Color:
        return ColorPrompt(request);
    case PromptKind::Font:
        return FontPrompt(request);
    case PromptKind::Dialog:
    {
        PromptReply reply;
        reply.run = true;
        return reply;
    }
    case PromptKind::Print:
    case PromptKind::PrintSetup:
        return PrintPrompt(request); // GdiPrint.h
    }
    std::fprintf(stderr, "[prompt %s] no dialog for this kind; cancelled\n", PromptKindName(request.kind));
    PromptReply reply;
    reply.result = IDCANCEL;
    return reply;
}

void InstallPromptService()
{
    // The static service lives until the program exits, so the pointer handed to SetPromptService
    // stays valid.
    static QtPromptService service; // stateless; outlives every prompt
    std::lock_guard lock(g_installMutex);
    // A second install does nothing, which keeps the first saved previous service from being
    // overwritten with this one.
    if (g_installed)
        return;
    g_installed = true;
    g_previous = SetPromptService(&service);
    kel::ui::SetDialogFontMeasure(MeasureDialogFont);
}

void RemovePromptService()
{
    std::lock_guard lock(g_installMutex);
    if (!g_installed)
        return;
    g_installed = false;
    // Puts back the service that was there before installing and removes the dialog font measure.
    SetPromptService(g_previous);
    kel::ui::SetDialogFontMeasure(nullptr);
    g_previous = nullptr;
}

} // namespace kel::qt
