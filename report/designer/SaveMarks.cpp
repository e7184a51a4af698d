#include "report/designer/SaveMarks.h"

#include "report/designer/DesignerDocument.h"

SaveMarks::SaveMarks(DesignerDocument& document, QObject* parent)
    : QObject(parent), m_document(document)
{
    connect(&document, &DesignerDocument::changed, this, [this](DesignerDocument::Change kind) {
        if (kind != DesignerDocument::Change::Session)
            touched();
    });
    connect(&document, &DesignerDocument::reset, this, &SaveMarks::touched);
}

bool SaveMarks::unsavedToServer() const
{
    return m_document.isModified();
}

void SaveMarks::uploaded()
{
    m_document.setModified(false);
    m_recoveryBehind = false;
}

void SaveMarks::savedLocally()
{
    m_unsavedLocally = false;
}

void SaveMarks::replacedFromElsewhere(bool fromLocalFile)
{
    m_document.setModified(true);
    m_unsavedLocally = !fromLocalFile;
    m_recoveryBehind = true;
}

void SaveMarks::touched()
{
    m_unsavedLocally = true;
    m_recoveryBehind = true;
}
