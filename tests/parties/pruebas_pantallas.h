#pragma once
// Helpers of the screen tests: modal windows answered as they appear, and cells
// of a grid typed into as a person does (F2, the text, Enter).

#include "views/rejilla.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

// Acts on a modal window of type T as soon as it is shown; the window is closed
// afterwards if the action left it open (a failed check must not hang the test).
template <typename T>
void cuando_aparezca(const std::function<void(T *)> &accion) {
    auto *reloj = new QTimer;
    auto intentos = std::make_shared<int>(0);
    reloj->setInterval(5);
    QObject::connect(reloj, &QTimer::timeout, [reloj, accion, intentos] {
        auto *ventana = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!ventana) {
            if (++*intentos > 1000) {
                reloj->stop();
                reloj->deleteLater();
            }
            return;
        }
        reloj->stop();
        reloj->deleteLater();
        if (!QTest::qWaitForWindowActive(ventana))
            qWarning("the modal window did not become active");
        accion(ventana);
        if (ventana->isVisible())
            ventana->reject();
    });
    reloj->start();
}

// Types a text key by key; letters outside ASCII (á, ñ) arrive as a keyboard sends them.
inline void teclea_texto(QWidget *w, const QString &texto) {
    for (QChar c : texto) {
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The editor open in a grid, if any.
inline QWidget *editor_abierto(Rejilla *g) {
    for (QWidget *w : g->vista_tabla()->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)))
            return w;
    return nullptr;
}

// Opens the editor of a cell with F2 and types into it; false when no editor opened.
// Enter is pressed afterwards unless intro is false.
inline bool escribe_en_celda(Rejilla *g, int fila, int columna, const QString &texto, bool intro = true) {
    if (g->fila_actual() != fila && !g->fija_fila_actual(fila))
        return false;
    g->fija_columna_actual(columna);
    g->vista_tabla()->setFocus();
    QTest::keyClick(g->vista_tabla(), Qt::Key_F2);
    auto *ed = qobject_cast<QLineEdit *>(editor_abierto(g));
    if (!ed)
        return false;
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Backspace);
    teclea_texto(ed, texto);
    if (intro)
        QTest::keyClick(ed, Qt::Key_Return);
    return true;
}

// Chooses an entry of a drop-down cell by its text.
inline bool elige_en_celda(Rejilla *g, int fila, int columna, const QString &texto) {
    if (g->fila_actual() != fila && !g->fija_fila_actual(fila))
        return false;
    g->fija_columna_actual(columna);
    g->vista_tabla()->setFocus();
    QTest::keyClick(g->vista_tabla(), Qt::Key_F2);
    auto *combo = qobject_cast<QComboBox *>(editor_abierto(g));
    if (!combo)
        return false;
    const int i = combo->findText(texto);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    QTest::keyClick(combo, Qt::Key_Return);
    return true;
}

// Saves the row being edited as Enter on the grid does.
inline void intro_en_rejilla(Rejilla *g) {
    g->vista_tabla()->setFocus();
    QTest::keyClick(g->vista_tabla(), Qt::Key_Return);
}
