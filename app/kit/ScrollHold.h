#pragma once

class QAbstractScrollArea;
class QObject;

// Brings the area's vertical scroll bar back to offset while its content is laid out, at each
// change of its range (as near as the range lets it): a content built over a few turns comes
// back to the reader's place once it is tall enough. The hold ends once the offset is reached,
// at the user's first wheel turn, press or key, or when it is deleted.
QObject* holdScrollAt(QAbstractScrollArea* area, int offset);
// Where the reader is in the area: the place a hold still at work brings the bar back to (the
// bar stands short of it until the content is tall enough), else the bar's value. A rebuild
// that comes meanwhile keeps the reader's place, not the short one.
int readerScrollPlace(QAbstractScrollArea* area);
