#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QWidget;

// The settings dialog "外设配置": card reader, printing and dock settings of the settings file.
// Created once at start and shown modally again and again; every opening and every change
// of the card type loads the file anew.
class TfrmSet : public QDialog
{
    Q_OBJECT
public:
    static const QStringList Models; // the reader models, "10-..." to "20-..."

    explicit TfrmSet(QWidget* parent = nullptr);

    // Asks, checks the card lists, writes the eleven keys and closes. A failing write stops
    // at its key with "Unable to write to <file>"; the keys before it stay written.
    void btnSaveClick();
    void btnCloseClick();
    // The user picked another card type.
    void cbCardTypeChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Stored;

    void LoadSettings();
    void LoadCardPage(const Stored& stored);
    void LoadPrintPage(const Stored& stored);
    void LoadDockPage(const Stored& stored);
    QString settingsFile() const;

    QTabWidget* m_pgc = nullptr;
    QWidget* m_tbsCard = nullptr;
    QComboBox* m_cbCardType = nullptr;
    QComboBox* m_cbMachine = nullptr;
    QComboBox* m_cbPort = nullptr;
    QComboBox* m_cbBund = nullptr;
    QCheckBox* m_ckbillprinter = nullptr;
    QLineEdit* m_edtDftbill = nullptr;
    QCheckBox* m_ckLblprinter = nullptr;
    QLineEdit* m_edtDftLbl = nullptr;
    QLineEdit* m_edturl = nullptr;
    QLineEdit* m_edtport = nullptr;
    QCheckBox* m_ckdemo = nullptr;
};
