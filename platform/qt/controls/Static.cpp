// "STATIC": text with alignment and '&' mnemonics, icons and bitmaps, frames, rectangles, etched
// lines, owner-draw; SS_NOTIFY reports clicks.
#include "../src/QtGdi.h"
#include "Control.h"
#include "Controls.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

namespace kel::qt::controls
{
namespace
{

class StaticControl;

class StaticWidget : public QWidget
{
public:
    StaticWidget(StaticControl* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}
    QString text;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    StaticControl* owner_;
};

class StaticControl : public Control
{
public:
    using Control::Control;

    UINT Type() const { return Style() & SS_TYPEMASK; }

    QWidget* CreateWidget(QWidget* parent, const CREATESTRUCT& cs) override
    {
        auto* w = new StaticWidget(this, parent);
        w->setFocusPolicy(Qt::NoFocus);
        // Icon and bitmap statics take no text from the window name, and an integer resource name
        // is skipped too, so `text` stays empty for them.
        if (cs.lpszName && !IS_INTRESOURCE(cs.lpszName) && (cs.style & SS_TYPEMASK) != SS_ICON &&
            (cs.style & SS_TYPEMASK) != SS_BITMAP)
            w->text = ToQt(cs.lpszName);
        // Without SS_NOTIFY the widget gets no mouse events at all, so the mouse handlers never
        // fire; Clicked still checks the style.
        if (!(cs.style & SS_NOTIFY))
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        colorMsg_ = WM_CTLCOLORSTATIC;
        return w;
    }

    void Paint(QPainter& p, StaticWidget& w)
    {
        // Drawing order: the background fill, then the content for the type, then the SS_SUNKEN
        // edge last, so the edge lies on top of any type.
        const QRect r = w.rect();
        const QPalette& pal = w.palette();
        const QColor shadow = pal.color(QPalette::Dark), light = pal.color(QPalette::Light);
        if (w.autoFillBackground())
            p.fillRect(r, pal.color(QPalette::Window));
        switch (Type())
        {
        case SS_BLACKRECT:
            p.fillRect(r, Qt::black);
            break;
        case SS_GRAYRECT:
            p.fillRect(r, shadow);
            break;
        case SS_WHITERECT:
            p.fillRect(r, Qt::white);
            break;
        case SS_BLACKFRAME:
            p.setPen(Qt::black);
            // A one-pixel outline of a QRect covers width+1 pixels, so the rect is shrunk by one;
            // for a 100x20 widget the frame spans x 0..99 and y 0..19, inside the widget.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            break;
        case SS_GRAYFRAME:
            p.setPen(shadow);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            break;
        case SS_WHITEFRAME:
            p.setPen(Qt::white);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            break;
        // An etched line is a dark row with a light row just below it; SS_ETCHEDVERT does the same
        // with columns.
        case SS_ETCHEDHORZ:
            p.setPen(shadow);
            p.drawLine(r.left(), r.top(), r.right(), r.top());
            p.setPen(light);
            p.drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
            break;
        case SS_ETCHEDVERT:
            p.setPen(shadow);
            p.drawLine(r.left(), r.top(), r.left(), r.bottom());
            p.setPen(light);
            p.drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom());
            break;
        // The light outline is offset one pixel down and right; the dark outline is drawn second,
        // so it wins where the two overlap.
        case SS_ETCHEDFRAME:
            p.setPen(light);
            p.drawRect(r.adjusted(1, 1, -1, -1));
            p.setPen(shadow);
            p.drawRect(r.adjusted(0, 0, -2, -2));
            break;
        case SS_OWNERDRAW:
        {
            // The struct is zero-initialised, and only these fields are set; with no parent
            // window, nothing is drawn beyond the background.
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_STATIC;
            dis.CtlID = static_cast<UINT>(Id());
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = w.isEnabled() ? 0 : ODS_DISABLED;
            dis.hwndItem = hwnd_;
            if (HWND parent = Parent())
                OwnerDraw(parent, dis, p, r);
            break;
        }
        case SS_ICON:
        case SS_BITMAP:
            if (!image_.isNull())
            {
                // The image is drawn at its own size, not scaled; it sits at the top left unless
                // SS_CENTERIMAGE centres it, and a larger image is clipped by the widget.
                QRect target = image_.rect();
                if (Style() & SS_CENTERIMAGE)
                    target.moveCenter(r.center());
                p.drawImage(target, image_);
            }
            break;
        default:
        {
            // All remaining types are drawn as text; SS_LEFTNOWORDWRAP and SS_SIMPLE replace the
            // flags, which drops word wrapping.
            int flags = Qt::TextWordWrap;
            switch (Type())
            {
            case SS_CENTER:
                flags |= Qt::AlignHCenter;
                break;
            case SS_RIGHT:
                flags |= Qt::AlignRight;
                break;
            case SS_LEFTNOWORDWRAP:
            case SS_SIMPLE:
                flags = Qt::AlignLeft;
                break;
            default:
                flags |= Qt::AlignLeft;
                break;
            }
            flags |= (Style() & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
            QString t = w.text;
            // Mnemonics are always on, so SS_NOPREFIX doubles each '&' to show it literally: "A&B"
            // becomes "A&&B" and is drawn as "A&B".
            if (Style() & SS_NOPREFIX)
                t.replace(QLatin1Char('&'), QStringLiteral("&&"));
            flags |= Qt::TextShowMnemonic;
            p.setPen(pal.color(w.isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
            p.setFont(w.font());
            p.drawText(r, flags, t);
            break;
        }
        }
        if (Style() & SS_SUNKEN)
        {
            p.setPen(shadow);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(light);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
    }

    // A text static wraps its text at word ends (but for the two kinds that never wrap); a word
    // wider than the face, or more lines than its height holds, are cut.
    bool TextRoom(SIZE* needed, SIZE* has) const override
    {
        auto* w = static_cast<StaticWidget*>(widget_.data());
        const UINT type = Type();
        const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
        // False for a widget not yet made, empty text, or any type that is not text.
        if (w == nullptr || w->text.isEmpty() || (!wraps && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE))
            return false;
        QString t = w->text;
        if (Style() & SS_NOPREFIX)
            t.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QFontMetrics fm(w->font());
        const QRect r = w->rect();
        // A height of 1<<20 leaves the wrapped height effectively unbounded, so `needed` holds
        // every line; types that never wrap measure a single line. The '&' doubling matches Paint,
        // so the measure agrees with what is drawn.
        const QSize size = wraps ? fm.boundingRect(QRect(0, 0, r.width(), 1 << 20),
                                                   Qt::TextWordWrap | Qt::TextShowMnemonic, t)
                                       .size()
                                 : fm.size(Qt::TextShowMnemonic, t);
        *needed = SIZE{size.width(), size.height()};
        *has = SIZE{r.width(), r.height()};
        return true;
    }

    void Clicked(bool dbl)
    {
        if (Style() & SS_NOTIFY)
            Command(dbl ? STN_DBLCLK : STN_CLICKED);
    }

    LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        switch (msg)
        {
        case STM_SETICON:
        case STM_SETIMAGE:
        {
            // STM_SETICON always sets the icon, with the handle in wp; STM_SETIMAGE picks by wp,
            // with the handle in lp. Both return the previous handle of that slot, without freeing
            // it.
            const bool icon = msg == STM_SETICON || wp == IMAGE_ICON;
            HANDLE& slot = icon ? icon_ : bitmap_;
            HANDLE old = slot;
            slot = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : lp);
            // Icon and bitmap share one picture, so whichever handle was set last is the one
            // painted.
            image_ = ImageOfHandle(slot, icon);
            if (widget_)
                widget_->update();
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETICON:
            return reinterpret_cast<LRESULT>(icon_);
        case STM_GETIMAGE:
            // Any wp other than IMAGE_ICON returns the bitmap handle.
            return reinterpret_cast<LRESULT>(wp == IMAGE_ICON ? icon_ : bitmap_);
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_ENABLE:
            // An enable change is reported to the parent only under SS_NOTIFY; the message returns
            // 0 either way.
            if (Style() & SS_NOTIFY)
                Command(wp ? STN_ENABLE : STN_DISABLE);
            return 0;
        default:
            break;
        }
        // Text, fonts and all other messages go to the base control.
        return Control::Proc(msg, wp, lp);
    }

protected:
    void OnText(const std::string& text) override
    {
        // Before the widget exists the text is dropped here; CreateWidget takes it from the name
        // instead.
        if (auto* w = static_cast<StaticWidget*>(widget_.data()))
        {
            w->text = ToQt(text);
            w->update();
        }
    }

private:
    // Pixels of an icon or bitmap handle; a standard icon gets the style's picture.
    static QImage ImageOfHandle(HANDLE h, bool icon)
    {
        // A null handle gives a null image, which Paint skips.
        if (!h)
            return QImage();
        if (!icon)
            return kel::qt::ImageOfBitmap(static_cast<HBITMAP>(h));
        const QImage image = kel::qt::ImageOfIcon(static_cast<HICON>(h));
        if (!image.isNull())
            return image;
        // An icon handle that yields no pixels is shown as the style's 32x32 information icon.
        const QIcon qi = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        return qi.pixmap(32, 32).toImage();
    }

    // The handles as set by the messages; STM_GETICON and STM_GETIMAGE return them unchanged.
    HANDLE icon_ = nullptr;
    HANDLE bitmap_ = nullptr;
    // The pixels of the handle set last, which Paint draws for SS_ICON and SS_BITMAP.
    QImage image_;
};

void StaticWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Painting and clicks are forwarded to the owning control, which holds the style and picture
    // state.
    owner_->Paint(p, *this);
}

void StaticWidget::mousePressEvent(QMouseEvent*)
{
    owner_->Clicked(false);
}

void StaticWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    owner_->Clicked(true);
}

} // namespace

bool RegisterStaticClass()
{
    // Windows created with class name "Static" are handled by StaticControl through its Proc.
    return RegisterControlClass("Static", ClassProc<StaticControl>);
}

} // namespace kel::qt::controls
