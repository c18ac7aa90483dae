// A card's title row: the heading and a short note beside it.
export function SectionHeading({ title, note, id }: { title: string; note?: string; id?: string }) {
  return (
    <div className="section-heading">
      <h2 id={id}>{title}</h2>
      {note !== undefined ? <span>{note}</span> : null}
    </div>
  );
}
