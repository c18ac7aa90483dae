// Developer page listing the shared pet's animals.
export function AnimalGallery() {
  return (
    <main className="gallery">
      <h1>动物图鉴</h1>
    </main>
  );
}
