// Painting of IterDataImp<T>: the grid's view handed to a GridPainter;
// included by IterDataImp.cpp only.

namespace engine {

template <class T>
PaintSource<T> IterDataImp<T>::PaintSourceOf() const {
  PaintSource<T> source;
  source.cells = cells_.get();
  source.width = width_;
  source.height = height_;
  source.threshold = calculatedThreshold_;
  source.antialias = antialias_;
  source.requestedMaximum = requestedMaximum_;
  source.symmetryType = symmetryType_;
  source.bitmapSymmetryRow = bitmapSymmetryRow_;
  source.bitmapSymmetryColumn = bitmapSymmetryColumn_;
  source.workerCount = workerCount_;
  source.edges = edges_;
  source.order = &paintOrder_;
  source.coverable = !guessing_;
  return source;
}

template <class T>
void IterDataImp<T>::PaintRect(const GridRect& rect, int step, framework::AbstractBitmap* bitmap,
                               ViewSink* sink, bool done) {
  GridPainter<T>(PaintSourceOf(), *colours_).PaintRect(rect, step, bitmap, sink, done);
}

template <class T>
void IterDataImp<T>::PaintAll(framework::AbstractBitmap* bitmap, bool force) {
  GridPainter<T>(PaintSourceOf(), *colours_).PaintAll(bitmap, force);
}

template <class T>
void IterDataImp<T>::ToggleEdges(framework::AbstractBitmap* bitmap, ViewSink* sink) {
  edges_ = !edges_;
  GridPainter<T>(PaintSourceOf(), *colours_).PaintEdges(bitmap, sink, edges_);
}

}  // namespace engine
