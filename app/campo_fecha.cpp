#include "app/campo_fecha.h"
#include "app/mensajes.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

namespace {

// A two-digit year belongs to this century unless that puts it more than twenty years ahead.
int anyo_completo(int anyo, int digitos) {
    if (digitos != 2)
        return anyo;
    const int siglo = 2000 + anyo;
    return siglo > QDate::currentDate().year() + 20 ? siglo - 100 : siglo;
}

// Ctrl, Alt, Shift and the like pressed on their own: nothing to act on yet.
bool es_modificador(int tecla) {
    return tecla == Qt::Key_Control || tecla == Qt::Key_Alt || tecla == Qt::Key_Meta || tecla == Qt::Key_Shift ||
           tecla == Qt::Key_AltGr;
}

bool es_caracter_de_fecha(QChar c) { return c.isDigit() || c == '/' || c == '-' || c == '.' || c == ' '; }

// The click that took the focus away from a wrong date (on "Aceptar", say) is dropped: the
// date has to be mended first. Lives until the button is released.
class TragaClic : public QObject {
public:
    TragaClic() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        switch (e->type()) {
        case QEvent::MouseButtonRelease:
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

CampoFecha::CampoFecha(QWidget *padre) : QDateEdit(QDate::currentDate(), padre) {
    setCalendarPopup(true);
    setDisplayFormat("dd/MM/yyyy");
    // the typed text is read as a whole when the box is left, never piece by piece
    setKeyboardTracking(false);
    // The picker's own habit of snapping the cursor to day, month or year (and reading the
    // text back when it does) would cut a date in the middle of being typed.
    disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int, int)), this, nullptr);
}

bool CampoFecha::solo_anyo() const { return displayFormat() == QLatin1String("yyyy"); }

QDate CampoFecha::interpreta(const QString &texto, const QDate &referencia, bool solo_anyo, QString *motivo) {
    const QString t = texto.trimmed();
    const QString ejemplo = solo_anyo ? QStringLiteral("Escriba el año con cuatro cifras, por ejemplo 2026.")
                                      : QStringLiteral("Escríbala como día, mes y año: 15/03/2026, 15/3/26, "
                                                       "15-3-2026 o 15032026.");
    auto falla = [&](const QString &por) {
        if (motivo)
            *motivo = por;
        return QDate();
    };
    if (t.isEmpty())
        return falla("Falta la fecha. " + ejemplo);

    int dia = referencia.day(), mes = referencia.month(), anyo = referencia.year();
    static const QRegularExpression solo_cifras(R"(^\d+$)");
    static const QRegularExpression partes(R"(^(\d{1,2})[/\-. ]+(\d{1,2})(?:[/\-. ]+(\d{2}|\d{4}))?$)");
    if (solo_anyo) {
        if (!solo_cifras.match(t).hasMatch() || (t.size() != 2 && t.size() != 4))
            return falla(QString("«%1» no es un año. ").arg(t) + ejemplo);
        anyo = anyo_completo(t.toInt(), int(t.size()));
        dia = qMin(dia, QDate(anyo, mes, 1).daysInMonth());
    } else if (solo_cifras.match(t).hasMatch()) {
        // 15032026, 150326, 1503 (this year), 15 (this month)
        switch (t.size()) {
        case 8: anyo = t.mid(4).toInt(); [[fallthrough]];
        case 4: mes = t.mid(2, 2).toInt(); [[fallthrough]];
        case 2:
        case 1: dia = t.left(qMin<qsizetype>(2, t.size())).toInt(); break;
        case 6:
            dia = t.left(2).toInt();
            mes = t.mid(2, 2).toInt();
            anyo = anyo_completo(t.mid(4).toInt(), 2);
            break;
        default: return falla(QString("«%1» no es una fecha. ").arg(t) + ejemplo);
        }
    } else {
        const auto m = partes.match(t);
        if (!m.hasMatch())
            return falla(QString("«%1» no es una fecha. ").arg(t) + ejemplo);
        dia = m.captured(1).toInt();
        mes = m.captured(2).toInt();
        if (m.hasCaptured(3))
            anyo = anyo_completo(m.captured(3).toInt(), int(m.captured(3).size()));
    }
    const QDate f(anyo, mes, dia);
    if (f.isValid())
        return f;
    const QString escrita = QString("%1/%2/%3").arg(dia, 2, 10, QChar('0')).arg(mes, 2, 10, QChar('0')).arg(anyo);
    if (mes < 1 || mes > 12)
        return falla(QString("La fecha %1 no existe: el mes va del 1 al 12.").arg(escrita));
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    return falla(QString("La fecha %1 no existe: %2 de %3 tiene %4 días.")
                     .arg(escrita, es.standaloneMonthName(mes, QLocale::LongFormat))
                     .arg(anyo)
                     .arg(QDate(anyo, mes, 1).daysInMonth()));
}

bool CampoFecha::confirma() {
    if (!escrito_)
        return true;
    QString motivo;
    QDate f = interpreta(lineEdit()->text(), date(), solo_anyo(), &motivo);
    if (f.isValid() && (f < minimumDate() || f > maximumDate())) {
        motivo = QString("La fecha debe estar entre el %1 y el %2.")
                     .arg(minimumDate().toString("dd/MM/yyyy"), maximumDate().toString("dd/MM/yyyy"));
        f = QDate();
    }
    if (f.isValid()) {
        pendiente(false);
        setDate(f);
        return true;
    }
    if (avisando_)
        return false;
    avisando_ = true;
    mensajes::avisa(motivo, "Fecha incorrecta", this);
    avisando_ = false;
    // back to the box, with the wrong text ready to be typed over
    setFocus(Qt::OtherFocusReason);
    lineEdit()->selectAll();
    return false;
}

void CampoFecha::escribe(const QString &texto, int tecla) {
    QLineEdit *l = lineEdit();
    QString s = l->text();
    int ini = l->cursorPosition(), fin = ini;
    if (l->hasSelectedText()) {
        ini = l->selectionStart();
        fin = ini + int(l->selectedText().size());
    } else if (tecla == Qt::Key_Backspace && ini > 0) {
        --ini;
    } else if (tecla == Qt::Key_Delete && fin < s.size()) {
        ++fin;
    }
    s.replace(ini, fin - ini, texto);
    pendiente(true);
    l->setText(s);
    l->setCursorPosition(ini + int(texto.size()));
}

void CampoFecha::pendiente(bool escrito) {
    if (escrito == escrito_)
        return;
    escrito_ = escrito;
    // while a typed text waits, clicks anywhere in the program are looked at first
    if (escrito)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

// The box, its text and its calendar (a window of its own, but the box's child).
bool CampoFecha::es_mio(const QObject *objeto) const {
    for (; objeto; objeto = objeto->parent())
        if (objeto == this)
            return true;
    return false;
}

// A shortcut pressed in the box (Alt+A on "Aceptar", a menu key, a function key) acts on
// the typed date, so the text is taken first; a wrong date stops the shortcut.
bool CampoFecha::event(QEvent *e) {
    if (e->type() != QEvent::ShortcutOverride || !escrito_)
        return QDateEdit::event(e);
    auto *k = static_cast<QKeyEvent *>(e);
    const bool hecho = QDateEdit::event(e);
    if (k->isAccepted())
        return hecho;  // an editing key of the text box itself (Ctrl+C, Home...)
    const bool atajo = !es_modificador(k->key()) &&
                       ((k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
                        (k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F35));
    if (atajo && !confirma()) {
        rechazada_ = k->keyCombination();
        k->accept();
        return true;
    }
    return hecho;
}

// A click outside the box (a toolbar button, a menu, another window of the program) acts
// on the typed date too: the text is taken before the click lands, and a wrong date
// swallows it.
bool CampoFecha::eventFilter(QObject *objeto, QEvent *e) {
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) && escrito_ &&
        !avisando_ && isVisible() && objeto->isWidgetType() && !es_mio(objeto) && !confirma()) {
        new TragaClic;
        return true;
    }
    return QDateEdit::eventFilter(objeto, e);
}

void CampoFecha::keyPressEvent(QKeyEvent *e) {
    if (rechazada_ != QKeyCombination()) {
        // the key of a shortcut just refused for a wrong date has nothing more to do
        const bool misma = e->keyCombination() == rechazada_;
        rechazada_ = QKeyCombination();
        if (misma)
            return;
    }
    const bool modificada = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString t = e->text();
    if (!modificada && (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)) {
        escribe({}, e->key());
        return;
    }
    if (!modificada && !t.isEmpty() && t.at(0).isPrint()) {
        // letters have no place in a date; digits and separators are typed as in any text box
        if (std::all_of(t.begin(), t.end(), es_caracter_de_fecha))
            escribe(t, e->key());
        return;
    }
    if (escrito_ && e->key() == Qt::Key_Escape) {
        // Escape gives up the typed text (and, in a dialog, goes on to cancel it)
        pendiente(false);
        setDate(date());
        lineEdit()->setText(textFromDateTime(dateTime()));
        QDateEdit::keyPressEvent(e);
        return;
    }
    // cursor keys, Enter, the calendar key: the typed text is taken first
    if (escrito_ && e->key() != Qt::Key_Left && e->key() != Qt::Key_Right && e->key() != Qt::Key_Home &&
        e->key() != Qt::Key_End && !es_modificador(e->key())) {
        if (!confirma())
            return;
    }
    if (escrito_) {
        // moving inside a typed text works as in a text box
        QLineEdit *l = lineEdit();
        const bool marca = e->modifiers() & Qt::ShiftModifier;
        switch (e->key()) {
        case Qt::Key_Left: l->cursorBackward(marca); break;
        case Qt::Key_Right: l->cursorForward(marca); break;
        case Qt::Key_Home: l->home(marca); break;
        case Qt::Key_End: l->end(marca); break;
        default: break;
        }
        return;
    }
    QDateEdit::keyPressEvent(e);
}

void CampoFecha::focusInEvent(QFocusEvent *e) {
    // the picker rewrites its text from its date on arriving; a typed text is kept
    const QString pendiente = escrito_ ? lineEdit()->text() : QString();
    QDateEdit::focusInEvent(e);
    if (escrito_)
        lineEdit()->setText(pendiente);
    // arriving with the keyboard, the whole date is typed over
    if (e->reason() != Qt::MouseFocusReason && e->reason() != Qt::PopupFocusReason)
        lineEdit()->selectAll();
}

void CampoFecha::focusOutEvent(QFocusEvent *e) {
    if (e->reason() != Qt::PopupFocusReason && escrito_ && !avisando_ && !confirma()) {
        if (e->reason() == Qt::MouseFocusReason)
            new TragaClic;
        return;
    }
    if (avisando_)
        return;
    QDateEdit::focusOutEvent(e);
}

// While a text is being typed the picker's own checking (which pads and corrects each
// part as it comes: "3" becomes "03", day 31 of February becomes 28) is kept away from it.
QValidator::State CampoFecha::validate(QString &texto, int &pos) const {
    if (escrito_)
        return QValidator::Intermediate;
    return QDateEdit::validate(texto, pos);
}

// Tab leaves the box as in any other field, instead of walking through day, month and year.
bool CampoFecha::focusNextPrevChild(bool siguiente) { return QWidget::focusNextPrevChild(siguiente); }

void CampoFecha::mousePressEvent(QMouseEvent *e) {
    if (escrito_ && !confirma())
        return;
    QDateEdit::mousePressEvent(e);
}
