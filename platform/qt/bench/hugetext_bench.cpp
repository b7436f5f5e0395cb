// What a text in a huge font costs where it cannot show: 2-letter texts in the largest font the
// backend makes (2,400 pixels) drawn just above a 32 x 24 bitmap (their ink wholly off it, the
// bottom of their box over it), and the EMF fuzz seed whose 20
// texts a tall viewport blows up to that size played into the same bitmap, each against the same
// texts in a 24-pixel font. A text costs what it can reach of its target, not what its font's size
// would fill. Every run draws texts it has not drawn before (what the backend remembers of a text
// does not hide its first cost). Times in processor time of this process.
#include <QtGui/QGuiApplication>

#include "win32/gdi.h"
#include "win32qt/QtBackend.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr int kTexts = 20;

// The best of a few rounds, each repeating run until it took at least 20 ms of processor time, per run.
double Seconds(const std::function<void()>& run)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round)
    {
        int count = 0;
        const std::clock_t start = std::clock();
        double elapsed = 0;
        do
        {
            run();
            ++count;
            elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        } while (elapsed < 0.02);
        best = std::min(best, elapsed / count);
    }
    return best;
}

// The n-th of the 2-letter texts, in an order that does not come back for a long while.
std::u16string Text(unsigned n)
{
    static const char16_t letters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"; // none below the baseline
    constexpr unsigned count = sizeof letters / sizeof letters[0] - 1;
    n %= count * count;
    return {letters[n % count], letters[n / count]};
}

// Fresh texts for each run, the same sequence for each font.
class Texts
{
public:
    std::u16string Next() { return Text(next_++); }
    void Restart() { next_ = 0; }

private:
    unsigned next_ = 0;
};

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// The seed's records: its viewport's height set, its texts replaced by fresh ones.
std::vector<uint8_t> Patched(std::vector<uint8_t> emf, int viewportHeight, Texts& texts)
{
    constexpr uint32_t kSetViewportExt = 11, kExtTextOutW = 84;
    for (size_t at = U32(emf, 4); at + 8 <= emf.size();)
    {
        const uint32_t type = U32(emf, at), size = U32(emf, at + 4);
        if (size < 8 || at + size > emf.size())
            break;
        if (type == kSetViewportExt)
            Put32(emf, at + 12, static_cast<uint32_t>(viewportHeight));
        else if (type == kExtTextOutW)
        {
            const std::u16string text = texts.Next();
            std::memcpy(emf.data() + at + U32(emf, at + 48), text.data(),
                        2 * std::min<size_t>(2, U32(emf, at + 44)));
        }
        at += size;
    }
    return emf;
}

std::vector<uint8_t> Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    kel::qt::InstallDrawing();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);

    // Texts standing on the bitmap's top edge, their ink just above it, drawn as charts draw their
    // labels (transparent).
    SetBkMode(dc, TRANSPARENT);
    Texts texts;
    auto drawTexts = [&](int pixels)
    {
        HFONT font = CreateFont(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ before = SelectObject(dc, font);
        TEXTMETRIC metrics{};
        GetTextMetrics(dc, &metrics);
        texts.Restart();
        const double seconds = Seconds(
            [&]
            {
                for (int k = 0; k < kTexts; ++k)
                {
                    const std::u16string t = texts.Next();
                    const char text[2] = {static_cast<char>(t[0]), static_cast<char>(t[1])};
                    TextOut(dc, 4 * (k % 5), -metrics.tmAscent - 1, text, 2);
                }
            });
        SelectObject(dc, before);
        DeleteObject(font);
        return seconds;
    };
    const double small = drawTexts(24), huge = drawTexts(2400);
    std::printf(
        "hugetext_bench: %d texts off the bitmap: 24-px font %.4f ms, 2,400-px font %.4f ms, ratio %.2f\n",
        kTexts, small * 1000, huge * 1000, huge / small);

    const std::vector<uint8_t> seed =
        Read(std::string(KEL_EMF_SEEDS) + "/texts_in_a_font_taller_than_the_picture");
    if (seed.size() < 88)
    {
        std::fprintf(stderr, "hugetext_bench: cannot read the seed\n");
        return 1;
    }
    const RECT area{0, 0, kWidth, kHeight};
    // The seed plays whole and draws in the small font: the figures are of what they say.
    for (int viewportHeight : {30000, 60000000})
    {
        const std::vector<uint8_t> bytes = Patched(seed, viewportHeight, texts);
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
        const bool whole = emf && PlayEnhMetaFile(dc, emf, &area);
        int ink = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ink += GetPixel(dc, x, y) != RGB(255, 255, 255);
        DeleteEnhMetaFile(emf);
        std::printf("hugetext_bench: viewport %d: played %s, %d pixels drawn\n", viewportHeight,
                    whole ? "whole" : "in part", ink);
        if (viewportHeight == 30000 && (!whole || ink == 0))
        {
            std::fprintf(stderr, "hugetext_bench: the seed does not play (whole %d, ink %d)\n", whole, ink);
            std::fflush(nullptr);
            std::_Exit(1); // the window system's objects stay as they are
        }
    }
    auto play = [&](int viewportHeight)
    {
        texts.Restart();
        return Seconds(
            [&]
            {
                const std::vector<uint8_t> bytes = Patched(seed, viewportHeight, texts);
                HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
                PlayEnhMetaFile(dc, emf, &area);
                DeleteEnhMetaFile(emf);
            });
    };
    // Its font is 16 units high and its frame 200 times the bitmap's height: a viewport of 30,000
    // over the window's 100 makes it 24 pixels, one of 60,000,000 the largest font.
    const double emfSmall = play(30000), emfHuge = play(60000000);
    std::printf(
        "hugetext_bench: the seed's %d texts: 24-px font %.4f ms, viewport 60,000,000 %.4f ms, ratio %.2f\n",
        kTexts, emfSmall * 1000, emfHuge * 1000, emfHuge / emfSmall);

    // Goals: a text in a huge font that cannot show costs about what a small one does: at most 5
    // times (a huge font's first drawing took about 10,000 times as long).
    std::printf("BENCH text_huge_font_off_bitmap %.4f ms %.2f ratio<=5\n", huge * 1000, huge / small);
    std::printf("BENCH emf_huge_font_texts %.4f ms %.2f ratio<=5\n", emfHuge * 1000, emfHuge / emfSmall);

    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
}
