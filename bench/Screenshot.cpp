// Saves a picture of the main window: as it opens, or filled in (--filled).
//   screenshot OUT.png [--filled]
#include "ProgramWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    vexilda::Startup startup(argc, argv);
    OpenProgramWindow(startup);
    if (argc > 2 && std::string(argv[2]) == "--filled") {
        const std::pair<const char*, const char*> texts[] = {
            {"Edit1", "165"}, {"Edit4", "52"}, {"Edit5", "200"}, {"Edit61", "1"},
            {"Edit62", "2"},  {"Edit7", "24"}, {"Edit8", "0"}};
        for (auto [name, text] : texts)
            Form1->Find<TEdit>(name)->SetText(text);
        for (const char* option : {"Rb2Y", "Rb3N", "Rb8Long", "Rb9N", "Rb10N", "Rb11N", "Rb12Y",
                                   "Rb13Y", "Rb14N", "Rb15Y", "Rb16N", "Rb17Y", "Rb18Y", "Rb19Y"})
            QTest::mouseClick(Form1->Find<TRadioButton>(option)->Widget(), Qt::LeftButton);
        Form1->Find<TEdit>("Edit1")->Widget()->setFocus(Qt::TabFocusReason);
    }
    // The picture is taken once the pane's first page has loaded, or failed to.
    bool loaded = false;
    QWidget* pane = Form1->WebBrowser1->Widget();
    (void)QTest::qWaitFor([pane] { return pane->findChild<QWebEngineView*>() != nullptr; }, 20000);
    if (auto* view = pane->findChild<QWebEngineView*>())
        QObject::connect(view, &QWebEngineView::loadFinished, [&loaded] { loaded = true; });
    (void)QTest::qWaitFor([&loaded] { return loaded; }, 20000);
    QTest::qWait(200); // a picture, not a test: time for the page's last frame
    const bool saved =
        Form1->Widget()->grab().save(QString::fromLocal8Bit(argc > 1 ? argv[1] : "window.png"));
    delete Form1;
    return saved ? 0 : 1;
}
