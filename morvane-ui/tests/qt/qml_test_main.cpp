// Runs the Qt Quick tests with the Morvane module linked in, so every test
// talks to the real globals of its engine.

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

class Setup : public QObject {
    Q_OBJECT

public slots:
    // The module lives in the program's resources.
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

QUICK_TEST_MAIN_WITH_SETUP(morvane_ui_qml, Setup)

#include "qml_test_main.moc"
