// The yardstick for start-up: the main window as a plain Qt program would
// make it, with the same widgets, texts, lists and icon, and nothing of
// ours. It reads time.dat and trans.dat from the folder it starts in, as
// UTF-8 lines, the way such a program would. Built twice: as it stands
// (plain_qt_anchor), and setting its Japanese font on the application the
// ordinary way (plain_qt_font_anchor, with TOKOTOKO_ANCHOR_FONT).
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace {

QStringList ReadLines(const char* name)
{
    QFile file(QString::fromLatin1(name));
    QStringList lines;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                lines << QString::fromUtf8(line).remove(QLatin1Char('\r'));
    return lines;
}

template <class W>
W* Place(QWidget* parent, const char* text, int left, int top, int width, int height)
{
    auto* widget = new W(QString::fromUtf8(text), parent);
    widget->setGeometry(left, top, width, height);
    return widget;
}

QComboBox* Combo(QWidget* parent, const QStringList& items, bool editable, int left, int width)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(editable);
    combo->addItems(items);
    combo->setGeometry(left, 24, width, 23);
    return combo;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
#ifdef TOKOTOKO_ANCHOR_FONT
    QApplication::setFont(QFont(QStringLiteral(TOKOTOKO_ANCHOR_FONT)));
#endif
    QWidget window;
    window.setWindowTitle(QString::fromUtf8("とことこべる"));
    window.setWindowIcon(QIcon(QStringLiteral(TOKOTOKO_ANCHOR_ICON)));
    window.setFixedSize(304, 145);
    Place<QLabel>(&window, "今日は07:45発のバスに乗ろう", 24, 64, 192, 15);
    Place<QLabel>(&window, "現在07:40です", 24, 96, 93, 15);
    Place<QLabel>(&window, "乗車時刻", 8, 8, 65, 15);
    Place<QLabel>(&window, "お知らせ時間(分)", 104, 8, 111, 15);
    Place<QLabel>(&window, "乗り物", 232, 8, 49, 15);
    Combo(&window, ReadLines("time.dat"), false, 8, 81)->setFocus();
    Combo(&window, {QStringLiteral("15"), QStringLiteral("10"), QStringLiteral("05"), QStringLiteral("01")}, false,
          120, 73);
    Combo(&window, ReadLines("trans.dat"), true, 216, 81);
    Place<QPushButton>(&window, "て", 208, 96, 33, 33)->setToolTip(QString::fromUtf8("動作テストボタン"));
    Place<QPushButton>(&window, "隠", 256, 96, 33, 33)->setToolTip(QString::fromUtf8("Windowを隠す"));
    window.show();
    return app.exec();
}
