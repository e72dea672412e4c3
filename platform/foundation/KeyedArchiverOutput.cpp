// Writing a finished keyed archive: its dictionary added to the binary writer in the order a
// tree of the same values would be, or built as a tree for the XML form.

#include "KeyedArchiver.h"

#include "KeyedArchiverBuffers.h"

#include <QVarLengthArray>

namespace zv {

namespace {

QVariant archiverUidValue(quint64 uid)
{
    return QVariant::fromValue(PropertyListUID{uid});
}

} // namespace

// The archive's dictionary, added to the writer as PropertyListSerialization would add the
// same values given as a tree (keys in order, each key before its value), so the bytes are
// those of dataFromPropertyList.
void KeyedArchiver::writeBinary()
{
    BinaryPropertyListWriter &writer = _buffers->writer;
    writer.reset();
    // The first half holds the four key references and the second half their values, so key i is
    // in refs[i] and its value in refs[i + 4].
    QVarLengthArray<quint64, 64> refs;
    // Keys and the texts of class records recur (within a record's keys and between records):
    // each is looked up by where its characters lie, added to the writer once.
    const auto addText = [&](const QString &text) {
        // The lookup gives a reference into the table, so the assignment below also stores the new
        // index for the next use of the same text. A negative entry means the text has not been
        // added yet.
        qint64 &ref = _buffers->keyRefs.refFor(text);
        if (ref < 0)
            ref = writer.addString(text);
        return ref;
    };
    const auto addList = [&](const Field &field) {
        // The list takes its index before its members are added, and endArray() then fills it in.
        // This puts a container ahead of its contents, as in the walk of a tree.
        const qint64 index = writer.beginContainer();
        QVarLengthArray<quint64, 32> members;
        // For both list kinds, field.integer is the position of the first entry in a shared array
        // and field.count the number of entries. With integer 5 and count 3, a string list covers
        // texts[5] to texts[7].
        if (field.kind == Field::Kind::StringList) {
            const QString *texts = _buffers->texts.data() + field.integer;
            for (qsizetype i = 0; i < field.count; ++i)
                members.append(quint64(addText(texts[i])));
        } else {
            const quint64 *uids = _buffers->uidLists.data() + field.integer;
            for (qsizetype i = 0; i < field.count; ++i)
                members.append(quint64(writer.addUID(uids[i])));
        }
        writer.endArray(index, members.constData(), members.size());
        return index;
    };
    const auto addValue = [&](const Field &field) -> qint64 {
        switch (field.kind) {
        case Field::Kind::Uid:
            return writer.addUID(quint64(field.integer));
        case Field::Kind::Bool:
            return writer.addBool(field.integer != 0);
        case Field::Kind::Integer:
            return writer.addInteger(field.integer);
        case Field::Kind::Real:
            return writer.addReal(field.real());
        case Field::Kind::String:
            return addText(_buffers->texts[size_t(field.integer)]);
        case Field::Kind::StringList:
        case Field::Kind::UidList:
            return addList(field);
        }
        return -1;
    };
    // Writes one run of the flat field array as a dictionary, in the order the fields already
    // have. Nothing is sorted here, so the caller must pass fields that are in key order.
    const auto addRecord = [&](const Field *fields, qsizetype count) {
        const qint64 index = writer.beginContainer();
        QVarLengthArray<quint64, 64> record;
        record.resize(count * 2);
        // Keys fill the first half of the record and values the second. With three fields, the
        // keys are at 0 to 2 and the values at 3 to 5. Adding both in one pass keeps each key
        // ahead of its value in the writer.
        for (qsizetype i = 0; i < count; ++i) {
            record[i] = quint64(addText(fields[i].key));
            record[count + i] = quint64(addValue(fields[i]));
        }
        writer.endDictionary(index, record.constData(), count);
        return index;
    };

    const qint64 root = writer.beginContainer();
    refs.resize(8);
    // The key slots follow the sorted order of the names: $archiver, $objects, $top, $version. The
    // calls must stay in this sequence, with each value added before the next key, because the
    // writer numbers values as they arrive.
    refs[0] = quint64(writer.addString(QStringLiteral("$archiver")));
    refs[4] = quint64(writer.addString(QStringLiteral("NSKeyedArchiver")));
    refs[1] = quint64(writer.addString(QStringLiteral("$objects")));
    {
        const qint64 list = writer.beginContainer();
        std::vector<quint64> members;
        members.reserve(_buffers->objects.size());
        // An object's position in this list is the number that UIDs refer to, so no entry may be
        // skipped or moved. A negative fieldStart marks a plain value; any other entry is a record
        // made of a run of fields.
        for (const Buffers::Entry &entry : _buffers->objects) {
            const qint64 ref
                = entry.fieldStart >= 0
                      ? addRecord(_buffers->fields.data() + entry.fieldStart, entry.fieldCount)
                      : writer.add(entry.plain);
            members.push_back(quint64(ref));
        }
        writer.endArray(list, members.data(), qsizetype(members.size()));
        refs[5] = quint64(list);
    }
    refs[2] = quint64(writer.addString(QStringLiteral("$top")));
    {
        std::vector<Field> &top = _buffers->top;
        // The top-level keys go to the flat array last.
        const qsizetype start = appendSortedFields(top);
        // Everything from start to the end of the array belongs to the top level. The data pointer
        // is taken only after the append, which may have moved the array.
        const qsizetype count = qsizetype(_buffers->fields.size()) - start;
        refs[6] = quint64(addRecord(_buffers->fields.data() + start, count));
    }
    refs[3] = quint64(writer.addString(QStringLiteral("$version")));
    refs[7] = quint64(writer.addInteger(100000));
    // The count is of pairs, so it is 4 for the eight references.
    writer.endDictionary(root, refs.constData(), 4);
    _data = writer.data();
}

// The tree counterpart of addValue() in writeBinary(). Both read a field's integer and count in
// the same way, so a new field kind needs a case in each.
QVariant KeyedArchiver::plistOfFieldValue(const Field &field) const
{
    switch (field.kind) {
    case Field::Kind::Uid:
        return archiverUidValue(quint64(field.integer));
    case Field::Kind::Bool:
        return field.integer != 0;
    case Field::Kind::Integer:
        return field.integer;
    case Field::Kind::Real:
        return field.real();
    case Field::Kind::String:
        return _buffers->texts[size_t(field.integer)];
    case Field::Kind::StringList: {
        const auto first = _buffers->texts.cbegin() + field.integer;
        return QStringList(first, first + field.count);
    }
    case Field::Kind::UidList: {
        QVariantList uids;
        uids.reserve(field.count);
        for (qsizetype i = 0; i < field.count; ++i)
            uids.append(archiverUidValue(_buffers->uidLists[size_t(field.integer + i)]));
        return uids;
    }
    }
    return {};
}

// The map orders the keys itself, so the order of the fields does not matter here. If a key
// occurred twice, the later value would replace the earlier one.
QVariant KeyedArchiver::plistOfFields(qsizetype start, qsizetype count) const
{
    QVariantMap record;
    for (qsizetype i = start; i < start + count; ++i)
        record.insert(_buffers->fields[size_t(i)].key,
                      plistOfFieldValue(_buffers->fields[size_t(i)]));
    return record;
}

// Turns the collected buffers into the final bytes, once: later calls return at once, as the
// buffers are empty by then. After an encoding error the result is empty data rather than a
// partial archive.
void KeyedArchiver::finishEncoding()
{
    if (_finished)
        return;
    _finished = true;
    if (_error) {
        _data.clear();
        _buffers->clear();
        return;
    }
    if (_format == PropertyListFormat::Binary) {
        writeBinary();
    } else {
        QVariantList objects;
        objects.reserve(qsizetype(_buffers->objects.size()));
        for (const Buffers::Entry &entry : _buffers->objects)
            objects.append(entry.fieldStart >= 0 ? plistOfFields(entry.fieldStart, entry.fieldCount)
                                                 : entry.plain);
        // The top-level fields are appended behind those of the records, so the array's size less
        // start is their number.
        const qsizetype start = appendSortedFields(_buffers->top);
        const QVariant top = plistOfFields(start, qsizetype(_buffers->fields.size()) - start);
        QVariantMap archive;
        archive.insert(QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver"));
        archive.insert(QStringLiteral("$version"), qint64(100000));
        archive.insert(QStringLiteral("$top"), top);
        archive.insert(QStringLiteral("$objects"), objects);
        Error error;
        _data = PropertyListSerialization::dataFromPropertyList(archive, _format, &error);
        // A failure to serialize becomes the archiver's own error, and no bytes are kept beside
        // it.
        if (error) {
            _error = error;
            _data.clear();
        }
    }
    _buffers->clear();
}

} // namespace zv
