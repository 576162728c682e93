// Loads every QML module the given files import, as the program would at
// run time, and fails naming each one that does not load: a module that no
// installed package provides would otherwise only show when its screen
// opens on a user's machine. The program's own module is skipped (it is
// compiled in).
//
// Usage: qml_imports_check FILE.qml...

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace {

// The modules a file imports, by name (`import QtQuick.Controls`,
// `import Qt5Compat.GraphicalEffects 1.0`, `import "dir"` skipped).
QSet<QString> imports_of(const QString& path, bool& readable) {
    QSet<QString> modules;
    QFile file(path);
    readable = file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!readable) return modules;
    static const QRegularExpression import(QStringLiteral(R"(^\s*import\s+([A-Za-z_][\w.]*))"));
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const auto match = import.match(stream.readLine());
        if (match.hasMatch()) modules.insert(match.captured(1));
    }
    return modules;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList files = QCoreApplication::arguments().mid(1);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: qml_imports_check FILE.qml...\n");
        return 2;
    }
    QSet<QString> modules;
    for (const QString& file : files) {
        bool readable = false;
        modules.unite(imports_of(file, readable));
        if (!readable) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
            return 2;
        }
    }
    modules.remove(QStringLiteral("Morvane"));
    QStringList sorted(modules.begin(), modules.end());
    sorted.sort();

    QQmlEngine engine;
    int missing = 0;
    for (const QString& module : sorted) {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import %1\nimport QtQml\nQtObject {}\n").arg(module).toUtf8(),
                          QUrl(QStringLiteral("file:///imports/%1.qml").arg(module)));
        QObject* object = component.create();
        if (object == nullptr) {
            ++missing;
            std::fprintf(stderr, "module %s does not load: %s\n", qPrintable(module),
                         qPrintable(component.errorString().trimmed()));
        }
        delete object;
    }
    std::printf("%lld modules checked, %d missing\n", static_cast<long long>(sorted.size()), missing);
    return missing == 0 ? 0 : 1;
}
