/*
 * Shows one selected node's story as a rich-text box laid over a view, and keeps the same content
 * as plain text. select() does the costly work: it takes the whole story from all the edges, then
 * shows and raises the box. refresh() recounts only the active edges and rewrites the text when
 * that count has moved. Both end in show(), which builds the two texts side by side from the
 * stored story. The model is fetched through model_ on each call and may be null, so both check it
 * before show() dereferences it.
 */
#include "app/NodeDetails.h"

#include <QLabel>

#include "model/DynamicNetwork.h"
#include "view/NameText.h"

namespace {

// The label renders rich text, so names must pass through here before they join the markup: "a<b"
// becomes "a&lt;b" instead of opening a tag.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

NodeDetails::NodeDetails(std::function<const DynamicNetwork*()> model, std::function<std::string(double)> dateText,
                         QWidget* view)
    : QLabel(view), model_(std::move(model)), dateText_(std::move(dateText)) {
  setObjectName(QStringLiteral("nodeDetails"));
  setTextFormat(Qt::RichText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setMargin(6);
  // The box covers part of the view, so mouse events have to fall through to what lies beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setStyleSheet(QStringLiteral("QLabel { color: #f0f0f0; background: rgba(0, 0, 0, 170); font-size: 9pt; }"));
  move(8, 8);
  hide();
}

void NodeDetails::select(int32_t id) {
  const DynamicNetwork* model = model_();
  // With ten nodes the ids 0 to 9 pass; -1 and 10 both clear the box.
  if (model == nullptr || id < 0 || id >= model->nodeCount()) {
    story_ = NodeStory{};
    plain_.clear();
    clear();
    hide();
    return;
  }
  const EdgeRange range = model->activeEdgeRange();
  const auto edges = model->data().edges();
  // The active edges are one contiguous run of the edge array, so a subspan serves and nothing is
  // copied. The 5 is the number of partners wanted.
  story_ = nodeStory(edges, edges.subspan(range.first, range.size()), id, 5, &model->workerPool());
  // Noting the time here lets refresh() return at once until the model's time moves.
  shownTime_ = model->time();
  show(story_);
  QLabel::show();
  raise();
}

void NodeDetails::refresh() {
  const DynamicNetwork* model = model_();
  if (story_.id < 0 || model == nullptr || !isVisible() || model->time() == shownTime_) return;
  const EdgeRange range = model->activeEdgeRange();
  // No edges for the whole-data-set part and no partners are asked for, so of this result only
  // activeNow is meaningful; the other figures stay those select() stored.
  const NodeStory now = nodeStory({}, model->data().edges().subspan(range.first, range.size()), story_.id, 0);
  shownTime_ = model->time();
  if (now.activeNow == story_.activeNow) return;
  story_.activeNow = now.activeNow;
  show(story_);
}

// Hides QLabel's own show(), which is why select() calls that one by its qualified name. Only the
// HTML is escaped; plain_ takes the names as they are.
void NodeDetails::show(const NodeStory& story) {
  const DynamicNetwork& model = *model_();
  const auto name = [&model](int32_t id) {
    // A node without a name is shown by its id, so node 17 reads "17", among the partners too.
    const std::string_view text = model.nameOf(id);
    return text.empty() ? QString::number(id) : shownName(text);
  };
  const std::string_view group = model.nodeTable().groupNameOf(story.id);
  const std::string_view label = model.nodeTable().labelOf(story.id);
  const auto date = [this](double t) {
    return t == NodeActivity::kNever ? QStringLiteral("never") : QString::fromStdString(dateText_(t));
  };
  QString html = QStringLiteral("<b>%1</b>").arg(escaped(name(story.id)));
  plain_ = name(story.id) + QLatin1Char('\n');
  if (!label.empty()) {
    html += QStringLiteral("<br>%1").arg(escaped(shownName(label)));
    plain_ += shownName(label) + QLatin1Char('\n');
  }
  html += QStringLiteral("<table cellspacing=2>");
  const auto row = [&html, this](const QString& key, const QString& value) {
    // Both values go into one arg() call, so a "%1" inside a name is not taken for a placeholder.
    html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(key, escaped(value));
    plain_ += key + QStringLiteral(": ") + value + QLatin1Char('\n');
  };
  row(QStringLiteral("Group"), group.empty() ? QStringLiteral("none") : shownName(group));
  row(QStringLiteral("Active edges now"), QString::number(story.activeNow));
  row(QStringLiteral("Edges in all"), QString::number(story.edgesInAll));
  row(QStringLiteral("First seen"), date(story.firstSeen));
  row(QStringLiteral("Last seen"), date(story.lastSeen));
  html += QStringLiteral("</table>");
  if (!story.topPartners.empty()) {
    html += QStringLiteral("Most frequent partners:<ol style=\"margin-left:0\">");
    plain_ += QStringLiteral("Most frequent partners:\n");
    for (const auto& [partner, count] : story.topPartners) {
      const QString item = QStringLiteral("%1 (%2)").arg(name(partner)).arg(count);
      html += QStringLiteral("<li>%1</li>").arg(escaped(item));
      plain_ += item + QLatin1Char('\n');
    }
    html += QStringLiteral("</ol>");
  }
  setText(html);
  // The text may have gained or lost rows, and the box is sized here to fit it.
  adjustSize();
  setAccessibleName(plain_);
}

QString NodeDetails::text() const { return plain_; }
