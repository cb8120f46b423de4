// The reference of the first-paint figure: a bare Qt window of the program's size and title,
// white, showing one line of the questionnaire's Chinese in Qt's default font.
//   bare_window
#include "valuation/QuestionCatalogue.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    const std::string_view prompt = vexilda::catalogue::kQuestions[0].Prompt.Text;
    auto* line = new QLabel(QString::fromUtf8(prompt.data(), qsizetype(prompt.size())));
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->setContentsMargins(20, 16, 0, 0);
    line->setAutoFillBackground(true);
    QPalette white = line->palette();
    white.setColor(QPalette::Window, Qt::white);
    line->setPalette(white);
    window.setCentralWidget(line);
    window.setWindowTitle(QStringLiteral("Vexilda"));
    window.resize(796, 582);
    window.show();
    return app.exec();
}
