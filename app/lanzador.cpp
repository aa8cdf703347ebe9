#include "app/lanzador.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace lanzador {

namespace {
Interceptor &interceptor() {
    static Interceptor i;
    return i;
}
} // namespace

QList<Lanzamiento> &registro() {
    static QList<Lanzamiento> r;
    return r;
}

void fija_interceptor(Interceptor i) { interceptor() = std::move(i); }

bool inicia(const QString &programa, const QStringList &argumentos) {
    Lanzamiento l{programa, argumentos, {}};
    registro().append(l);
    if (interceptor())
        return interceptor()(l);
    return QProcess::startDetached(programa, argumentos);
}

bool abre(const QString &url) {
    Lanzamiento l{{}, {}, url};
    registro().append(l);
    if (interceptor())
        return interceptor()(l);
    QUrl u = url.contains("://") ? QUrl(url) : QUrl::fromLocalFile(url);
    return QDesktopServices::openUrl(u);
}

QString busca_programa(const QStringList &nombres) {
    for (const QString &n : nombres) {
        QString p = QStandardPaths::findExecutable(n);
        if (!p.isEmpty())
            return p;
    }
    return {};
}

} // namespace lanzador
