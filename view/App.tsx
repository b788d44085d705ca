// Placeholder until the frame exists: shows that the embedded view loaded.
export function App() {
  return (
    <main style={{ height: "100%", display: "grid", placeItems: "center" }}>
      <p data-testid="placeholder" style={{ margin: 0 }}>
        Ondaro
      </p>
    </main>
  );
}
