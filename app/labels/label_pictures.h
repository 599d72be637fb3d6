#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "labels/label_data.h"

namespace kelvara::labels {

// The picture addresses a document needs: of each label the first nine parts' addresses,
// each address once, in order of first appearance; empty addresses left out.
QStringList labelPictureAddresses(const QList<LabelData> &labels);

struct LabelPictureOptions
{
    // A picture whose whole answer has not arrived by then has failed.
    int timeoutMs = 15000;
    // Downloads started together; the next batch waits for the last of them.
    int batchSize = 6;
};

// Downloads the pictures of the labels (see labelPictureAddresses) and maps each address
// that gave bytes to them; a failed picture is simply missing from the map. Downloads go
// through a cache that lasts for the whole run, shared by every build: an address is fetched
// once, and fetched again only after it failed. An answer counts when its status is 200 and
// its body is not empty. Call and wait on the user-interface thread.
QFuture<QHash<QString, QByteArray>> fetchLabelPictures(const QList<LabelData> &labels,
                                                       const LabelPictureOptions &options = {});

} // namespace kelvara::labels
