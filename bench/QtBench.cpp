// The Qt backend's costs where a user could feel them, each against a
// plain-Qt widget doing the same job in the same run, on Qt's offscreen
// platform (no display needed):
//   BM_Flash/...            one flash of a 1920 x 1080 alert: the colour
//                           changed, the window repainted with its label
//                           and button; the anchor sets the colour through
//                           the palette, as a plain Qt program would
//   BM_FillCombo/...        a combo box filled with a full list (32767
//                           items), from the bytes to the shown list
// Run: build/bench/tokotoko_qt_bench
#include "platform/qt/QtBackend.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using vcl::AnsiString;

// The backend, and with it the application, lives in main: ended after
// main returns, Qt would be taken down after the globals it relies on.
vcl::QtBackend* gBackend = nullptr;

constexpr int ScreenWidth = 1920, ScreenHeight = 1080;
const char* const AlertText = "あと10分でバスがでるよ";

void BM_Flash(benchmark::State& state)
{
    vcl::QtBackend& backend = *gBackend;
    vcl::HWND handle = 1000;
    auto form = backend.CreateForm(handle++, "Flash");
    form->SetBounds({0, 0, ScreenWidth, ScreenHeight});
    vcl::FontSpec big;
    big.Name = AnsiString::FromUtf8("ＭＳ Ｐゴシック");
    big.PixelHeight = 48;
    big.Color = 0x00FF00;
    auto label = backend.CreateLabel(*form, handle++, "Flash.Label");
    label->SetFont(big, false);
    label->SetCaption({AnsiString::FromUtf8(AlertText), -1});
    label->SetBounds({600, 500, 720, 60});
    auto button = backend.CreateButton(*form, handle++, "Flash.Button");
    button->SetCaption({AnsiString::FromUtf8("了解(O)"), 5});
    button->SetBounds({920, 800, 75, 25});
    form->SetVisible(true);
    QApplication::processEvents();
    bool black = false;
    for (auto _ : state) {
        form->SetColor((black = !black) ? 0x000000 : 0xFFFFFF);
        QApplication::processEvents();
    }
    form->SetVisible(false);
}
BENCHMARK(BM_Flash)->Name("BM_Flash/program")->Unit(benchmark::kMillisecond);

void BM_PaletteFlash(benchmark::State& state)
{
    QWidget window;
    window.setAutoFillBackground(true);
    window.setGeometry(0, 0, ScreenWidth, ScreenHeight);
    auto* label = new QLabel(QString::fromUtf8(AlertText), &window);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(48);
    label->setFont(font);
    QPalette green = label->palette();
    green.setColor(QPalette::WindowText, Qt::green);
    label->setPalette(green);
    label->setGeometry(600, 500, 720, 60);
    (new QPushButton(QString::fromUtf8("了解(&O)"), &window))->setGeometry(920, 800, 75, 25);
    window.show();
    QApplication::processEvents();
    bool black = false;
    for (auto _ : state) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, (black = !black) ? Qt::black : Qt::white);
        window.setPalette(palette);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PaletteFlash)->Name("BM_Flash/anchor")->Unit(benchmark::kMillisecond);

// A full list of departure times with a note each, as CP932 items shared
// with the combo box, and as the UTF-8 lines a plain program would read.
const vcl::TextList& Items()
{
    static const vcl::TextList items = [] {
        std::vector<AnsiString> made;
        for (int i = 0; i < 32767; ++i) {
            char time[8];
            std::snprintf(time, sizeof time, "%02d:%02d", i / 60 % 24, i % 60);
            made.push_back(AnsiString::FromUtf8(std::string(time) + " 駅前発 快速"));
        }
        return std::make_shared<const vcl::ListItems>(made);
    }();
    return items;
}

void BM_FillCombo(benchmark::State& state)
{
    vcl::QtBackend& backend = *gBackend;
    auto form = backend.CreateForm(2000, "Fill");
    for (auto _ : state) {
        auto combo = backend.CreateComboBox(*form, 2001, "Fill.Combo");
        combo->SetItems(Items());
        benchmark::DoNotOptimize(combo);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Items()->Count()));
}
BENCHMARK(BM_FillCombo)->Name("BM_FillCombo/program")->Unit(benchmark::kMillisecond);

void BM_FillPlainCombo(benchmark::State& state)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < Items()->Count(); ++i)
        lines.push_back(Items()->Item(i).ToUtf8());
    QWidget window;
    for (auto _ : state) {
        QComboBox combo(&window);
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(lines.size()));
        for (const std::string& line : lines)
            texts.append(QString::fromUtf8(line));
        combo.addItems(texts);
        benchmark::DoNotOptimize(&combo);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_FillPlainCombo)->Name("BM_FillCombo/anchor")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    vcl::QtBackend backend;
    gBackend = &backend;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
