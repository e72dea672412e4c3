#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// A cell of a source-list column other than the row cell: a delegate with a font and an
// editable state of its own, which its column (SourceListColumn) sets. It offers an editor
// only while it is editable.
class SourceListDataCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SourceListDataCell(QObject *parent = nullptr);

    QFont font() const { return _font; }
    void setFont(const QFont &font) { _font = font; }
    bool isEditable() const { return _isEditable; }
    void setEditable(bool editable) { _isEditable = editable; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

private:
    QFont _font;
    bool _isEditable = false;
};
