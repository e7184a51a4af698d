#pragma once

#include <QObject>

class DesignerDocument;

// The two "unsaved" marks of a designed report. One says the report changed since the
// business server last stored it (the document's modified mark, shown in the title); only a
// successful upload clears it. The other says it changed since it was last written to a
// local file; Save As clears only that one. A third, internal mark tells whether the
// recovery copy is behind.
class SaveMarks : public QObject
{
    Q_OBJECT

public:
    explicit SaveMarks(DesignerDocument& document, QObject* parent = nullptr);

    bool unsavedToServer() const;
    bool unsavedLocally() const { return m_unsavedLocally; }
    bool recoveryBehind() const { return m_recoveryBehind; }

    void uploaded();
    void savedLocally();
    void recoveryWritten() { m_recoveryBehind = false; }
    // A layout that did not come from the server (a restored copy, an opened file).
    void replacedFromElsewhere(bool fromLocalFile);

private:
    void touched();

    DesignerDocument& m_document;
    bool m_unsavedLocally = false;
    bool m_recoveryBehind = false;
};
